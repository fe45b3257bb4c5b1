#pragma once

// A drop-down list as wide as its longest entry. A combo box opens its list as wide as the closed
// box on most styles (the Windows one among them), which elides long entries in the middle
// ("[0] Bench box A(8..."); the closed box keeps its own width, and its list is at least as wide
// as the widest entry needs, scroll bar and frame included. Once set up, the list follows the
// entries as they are added, removed or changed.

class QComboBox;

void FitDropDownToEntries(QComboBox* Box);
