#include "app/DropDownWidth.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <algorithm>

namespace {

void Fit(QComboBox* Box) {
    QAbstractItemView* View = Box->view();
    // The delegate's own measure of each entry, margins and all, in the font the list is drawn in.
    int Width = std::max(View->sizeHintForColumn(0), 0) + 2 * View->frameWidth();
    if (Box->count() > Box->maxVisibleItems())
        Width += View->verticalScrollBar()->sizeHint().width();
    // The popup takes the larger of this and the closed box's width.
    View->setMinimumWidth(Width);
}

} // namespace

void FitDropDownToEntries(QComboBox* Box) {
    const auto Refit = [Box] { Fit(Box); };
    QAbstractItemModel* Model = Box->model();
    QObject::connect(Model, &QAbstractItemModel::rowsInserted, Box, Refit);
    QObject::connect(Model, &QAbstractItemModel::rowsRemoved, Box, Refit);
    QObject::connect(Model, &QAbstractItemModel::modelReset, Box, Refit);
    QObject::connect(Model, &QAbstractItemModel::dataChanged, Box, Refit);
    Fit(Box);
}
