#pragma once

// The spans of time a strip chart offers, in seconds: what its menu lists and the only values a
// stored choice may take back.

inline constexpr int ChartSpans[] = {1, 10, 60, 600};
