/*
 * A plain-text label that wraps its text to whatever width it is given and reports
 * height-for-width geometry. It lays out and draws the text itself with a QTextLayout, never
 * through QLabel's own drawing. The same LayOut routine serves heightForWidth, sizeHint and
 * paintEvent, so the height asked for matches the lines drawn.
 */
#include "app/WrapLabel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

// The widest a size hint asks for, in average characters of the font.
constexpr int PreferredCharacters = 40;

} // namespace

TWrapLabel::TWrapLabel(const QString& Text, QWidget* Parent) : QLabel(Text, Parent) {
    setTextFormat(Qt::PlainText);
    QSizePolicy Policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    Policy.setHeightForWidth(true);
    setSizePolicy(Policy);
}

QMargins TWrapLabel::Around() const {
    return contentsMargins() + QMargins(margin(), margin(), margin(), margin());
}

qreal TWrapLabel::LayOut(QTextLayout& Layout, qreal Width) const {
    QString Text = text();
    // QTextLayout breaks a line at a line separator but not at a newline, so each newline becomes
    // one.
    Text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    Layout.setText(Text);
    Layout.setFont(font());
    QTextOption Option(Qt::AlignLeft);
    Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Layout.setTextOption(Option);
    qreal Height = 0;
    Layout.beginLayout();
    for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
        // At least one pixel wide, so a zero or negative width still yields lines instead of none.
        Line.setLineWidth(std::max<qreal>(Width, 1));
        Line.setPosition(QPointF(0, Height));
        Height += Line.height();
    }
    Layout.endLayout();
    return Height;
}

int TWrapLabel::heightForWidth(int Width) const {
    const QMargins Room = Around();
    QTextLayout Layout;
    const qreal Lines = LayOut(Layout, Width - Room.left() - Room.right());
    // Rounded up to whole pixels: two lines of 15.4 px give 30.8, so 31 plus the margins.
    return static_cast<int>(std::ceil(Lines)) + Room.top() + Room.bottom();
}

QSize TWrapLabel::sizeHint() const {
    const QMargins Room = Around();
    const int OneLine = static_cast<int>(std::ceil(fontMetrics().horizontalAdvance(text())));
    // One line's width, capped at 40 average characters: with 7 px characters, a 500 px text asks
    // for 280 px and wraps.
    const int Width = std::min(OneLine, fontMetrics().averageCharWidth() * PreferredCharacters) +
                      Room.left() + Room.right();
    return {Width, heightForWidth(Width)};
}

QSize TWrapLabel::minimumSizeHint() const {
    // Any width the layout can spare, down to a few characters; the height at the width it gets
    // comes from heightForWidth, so the least is one line.
    const QMargins Room = Around();
    return {fontMetrics().averageCharWidth() * 4 + Room.left() + Room.right(),
            fontMetrics().height() + Room.top() + Room.bottom()};
}

void TWrapLabel::paintEvent(QPaintEvent*) {
    // contentsRect already excludes the contents margins; removing margin() too leaves the width
    // Around assumes.
    const QRect Text =
        contentsRect().marginsRemoved(QMargins(margin(), margin(), margin(), margin()));
    QTextLayout Layout;
    LayOut(Layout, Text.width());
    QPainter Painter(this);
    Painter.setPen(palette().color(foregroundRole()));
    Layout.draw(&Painter, Text.topLeft());
}
