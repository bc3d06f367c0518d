/*
 * Turns the readings held in `data` and the stretch of time held in `view` into a painted chart,
 * and turns mouse, wheel and key input into moves of that view. Recount derives everything the
 * painting needs (statistics, scale, plot rectangle, columns, ticks), and the paint methods only
 * read it, so a change of data or view shows in full only after Redraw. Zooming, panning and going
 * live redraw by themselves and then emit ViewChanged. SetGap, SetLimits, ShowSpan, Clear, Add and
 * Take change state without redrawing, so a caller can combine several of them and call Redraw
 * once.
 */
#include "ui/graph/SpeedChart.h"

#include "core/ReadingFormat.h"
#include "resources/StringIds.h"
#include "ui/graph/GraphPalette.h"
#include "ui/graph/GraphText.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kBytesPerKilobyte = 1024.0;
constexpr double kBytesPerKilobit = 128.0; // as the speed texts count a kilobit
constexpr int kPad = 6;
constexpr int kTickLength = 4;
constexpr int kLabelRoom = 80;  // pixels a time label needs, with space around it
constexpr int kStripHeight = 6; // the outage band along the time axis
constexpr int kShadeAlpha = 40; // the outage's shade over the plot
constexpr int kBandAlpha = 56;  // the spread behind a mean line
constexpr int kSwatch = 22;
constexpr int kLegendGap = 14;
constexpr int kMinOutagePixels = 2; // a two-minute drop still shows at seven days
constexpr double kSpeedPen = 1.6;
constexpr double kRatePen = 1.0;
constexpr double kWheelNotch = 120.0;
constexpr int kReadoutOffset = 14;

// Splits the tracks into two groups: rates are drawn as thin dashes without a band, can be hidden,
// and are kept apart from the speeds when the axis is fitted.
bool IsRate(CSpeedChart::ETrack track)
{
    return track == CSpeedChart::TrackDownRate || track == CSpeedChart::TrackUpRate;
}

unsigned NameOf(CSpeedChart::ETrack track)
{
    switch (track) {
    case CSpeedChart::TrackDownstream:
        return strings::IDS_GRAPH_DOWNSTREAM;
    case CSpeedChart::TrackUpstream:
        return strings::IDS_GRAPH_UPSTREAM;
    case CSpeedChart::TrackDownRate:
        return strings::IDS_GRAPH_DOWN_RATE;
    default:
        return strings::IDS_GRAPH_UP_RATE;
    }
}

unsigned NameOf(COutageTrack::EKind kind)
{
    switch (kind) {
    case COutageTrack::LinkDown:
        return strings::IDS_GRAPH_OUTAGE_LINK;
    case COutageTrack::RouterRestart:
        return strings::IDS_GRAPH_OUTAGE_RESTART;
    default:
        return strings::IDS_GRAPH_OUTAGE_MONITOR;
    }
}

// "45 s", "7 min", "2 h 5 min", "3 d 4 h".
QString DurationText(std::int64_t seconds)
{
    // Joins a count and its unit text; the callers below have already cut the count to whole
    // units.
    const auto unit = [](std::int64_t count, unsigned id) {
        return QString::number(count) + QLatin1Char(' ') + graph_text::Load(id);
    };
    constexpr std::int64_t kMinute = 60;
    constexpr std::int64_t kHour = 3600;
    constexpr std::int64_t kDay = 86400;
    if (seconds < kMinute)
        return unit(seconds, strings::IDS_GRAPH_SECONDS);
    if (seconds < kHour)
        return unit(seconds / kMinute, strings::IDS_GRAPH_MINUTES);
    // Whole units only, with the remainder dropped: 7500 s gives 7500 / 3600 = 2 h, then 7500 %
    // 3600 = 300 and 300 / 60 = 5 min. The % and / operators bind equally and run left to right,
    // so no brackets are needed.
    if (seconds < kDay)
        return unit(seconds / kHour, strings::IDS_GRAPH_HOURS) + QLatin1Char(' ') +
               unit(seconds % kHour / kMinute, strings::IDS_GRAPH_MINUTES);
    // From a day up the minutes are left out: 273600 s is 3 d with 14400 s over, which is 4 h.
    return unit(seconds / kDay, strings::IDS_GRAPH_DAYS) + QLatin1Char(' ') +
           unit(seconds % kDay / kHour, strings::IDS_GRAPH_HOURS);
}

QString MomentText(std::int64_t time)
{
    return CTimeTicks::DateText(time) + QLatin1Char(' ') + CTimeTicks::MinuteText(time);
}

} // namespace

CSpeedChart::CSpeedChart(QWidget* parent) : QWidget(parent)
{
    // Without tracking, Qt sends move events only while a button is held, and the crosshair would
    // not follow a free pointer.
    setMouseTracking(true);
    // The widget needs keyboard focus for the Home key to reach keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the widget before painting, so paintEvent has to cover the whole
    // rectangle itself, which it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
}

CSpeedChart::~CSpeedChart() = default;

// The axis steps are fitted in the chosen unit, so a change of unit needs a full recount and not
// just a repaint.
void CSpeedChart::SetSpeedUnit(int unit)
{
    speedUnit = unit;
    Redraw();
}

void CSpeedChart::SetGap(std::int64_t seconds)
{
    // Kept here as well as in `data`, because Take replaces `data` whole and has to put the gap
    // back. It also sets how far the read-out reaches for a reading.
    gapSeconds = seconds;
    data.SetGap(seconds);
}

void CSpeedChart::SetShowRates(bool show)
{
    showRates = show;
    Redraw();
}

void CSpeedChart::SetLimits(std::int64_t oldest, std::int64_t now)
{
    view.SetLimits(oldest, now);
}

void CSpeedChart::ShowSpan(std::int64_t seconds)
{
    view.ShowSpan(seconds);
    // The span is read back from the view, so that the data follows what the view holds and not
    // the number asked for.
    data.SetSpan(view.Span());
}

void CSpeedChart::GoLive()
{
    view.GoLive();
    ViewMoved();
}

void CSpeedChart::ZoomAt(double fraction, double factor)
{
    view.ZoomAt(fraction, factor);
    ViewMoved();
}

void CSpeedChart::PanBy(std::int64_t seconds)
{
    view.PanBy(seconds);
    ViewMoved();
}

// Redraws before the signal, so a slot that looks at the columns, ticks or scale finds those of
// the new view. ShowSpan does not come through here and so emits nothing.
void CSpeedChart::ViewMoved()
{
    Redraw();
    emit ViewChanged();
}

void CSpeedChart::Clear()
{
    data.Clear();
}

// Stores one reading without drawing it. At the live edge one extra span is kept to the left of
// the view: with a span of 3600 s and a view starting at 10000, what lies before 6400 is dropped.
// Away from the live edge nothing is dropped here.
void CSpeedChart::Add(const SSample& sample)
{
    data.Add(sample);
    // Following the live edge, what has scrolled a span out of view goes.
    if (view.IsLive())
        data.DropBefore(view.From() - view.Span());
}

void CSpeedChart::Take(const CSpeedData& loaded)
{
    data = loaded;
    // The copy brought the gap of the loaded data with it; the chart's own setting wins.
    data.SetGap(gapSeconds);
}

// The reference is to the chart's own vector, which the next Recount fills anew, so columns taken
// from it must not be held across a redraw.
const std::vector<CSpeedTrack::SColumn>& CSpeedChart::ColumnsOf(ETrack track) const
{
    return columns[track];
}

// Asked of the data on each call rather than kept by Recount, so painting and the read-out see the
// outages held at that moment.
std::vector<COutageTrack::SOutage> CSpeedChart::OutagesShown() const
{
    return data.Outages().Within(view.From(), view.To());
}

// 128000 bytes per second become 1000 in kilobits or 125 in kilobytes.
double CSpeedChart::ToUnit(double bytesPerSecond) const
{
    return bytesPerSecond /
           (speedUnit == reading_format::kUnitKilobits ? kBytesPerKilobit : kBytesPerKilobyte);
}

QString CSpeedChart::SpeedText(double bytesPerSecond) const
{
    return graph_text::FromCore(reading_format::FormatSpeed(bytesPerSecond, speedUnit));
}

// At least one, because the result is used as a divisor. Before the first Layout the plot is an
// empty rectangle of width zero.
int CSpeedChart::Columns() const
{
    return std::max(plot.width(), 1);
}

// The inverse of XOf, up to rounding. With the plot starting at 50, 600 columns and a span of 3600
// s, x = 200 is a share of 0.25 and gives the view's start plus 900 s. An x outside the plot gives
// a time outside the view.
std::int64_t CSpeedChart::TimeAt(int x) const
{
    const double share = static_cast<double>(x - plot.left()) / static_cast<double>(Columns());
    return view.From() +
           static_cast<std::int64_t>(std::llround(share * static_cast<double>(view.Span())));
}

// Not limited to the plot: a time outside the view gives an x outside it, and callers that paint
// have to clamp.
int CSpeedChart::XOf(std::int64_t time) const
{
    const double share = static_cast<double>(time - view.From()) /
                         static_cast<double>(std::max<std::int64_t>(view.Span(), 1));
    // Floor, not a plain cast, which would round towards zero: at 6 s per column, a moment one
    // second before the view comes to -0.17 and must land in column -1, not in the first visible
    // one.
    return plot.left() + static_cast<int>(std::floor(share * Columns()));
}

// Counts the rows by the same wrapping rule that PaintLegend draws with, only measured from 0
// instead of from kPad. The two must change together, or the legend will overlap the time labels
// or leave a hole.
int CSpeedChart::LegendHeight() const
{
    const QFontMetrics metrics(font());
    int rows = 1;
    int x = 0;
    for (const SLegendEntry& entry : LegendEntries()) {
        const int wide = kSwatch + 4 + metrics.horizontalAdvance(entry.text) + kLegendGap;
        // The test for x > 0 lets an entry wider than the whole row stay on a row of its own
        // instead of leaving an empty one before it.
        if (x > 0 && x + wide > width() - 2 * kPad) {
            ++rows;
            x = 0;
        }
        x += wide;
    }
    return rows * (metrics.height() + 2);
}

// Fits the plot into what the labels leave over. It reads the scale for the width of the speed
// labels and, through the legend, the statistics and `ratesShown`, so all of these must be settled
// first.
void CSpeedChart::Layout()
{
    const QFontMetrics metrics(font());
    const QString widest = QString::number(scale.top, 'f', scale.step < 1.0 ? 1 : 0);
    const int left = kPad + metrics.horizontalAdvance(widest) + kTickLength + 2;
    // Two text rows are kept under the axis, one for times and one for dates, with the legend
    // below them.
    const int bottom = height() - kPad - LegendHeight() - 2 * metrics.height() - kTickLength;
    // Half a label's height at the top and half a time label's width at the right leave room for
    // labels centred on the plot's edge. The lower limit on the bottom keeps some plot height in a
    // low widget, even if the legend then overlaps it.
    plot = QRect(QPoint(left, kPad + metrics.height() / 2),
                 QPoint(width() - kPad - metrics.horizontalAdvance(QStringLiteral("00:00")) / 2,
                        std::max(bottom, kPad + metrics.height() + 20)));
}

// The order matters: the statistics give the scale, the scale decides whether the rates show, both
// shape the layout, and only then is the plot width known that the columns and ticks are counted
// for.
void CSpeedChart::Recount()
{
    const std::int64_t from = view.From();
    const std::int64_t to = view.To();
    double highestSpeed = 0.0;
    double highestRate = 0.0;
    for (int t = 0; t < TrackCount; ++t) {
        const auto track = static_cast<ETrack>(t);
        stats[t] = data.Track(track).Stats(from, to);
        // The conditional on the left is itself assignable, so the track's highest value raises
        // the maximum of its own group. Tracks without readings in view leave both maxima alone.
        if (stats[t])
            (IsRate(track) ? highestRate : highestSpeed) =
                std::max(IsRate(track) ? highestRate : highestSpeed, stats[t]->high);
    }
    // The axis fits the speeds; the line rates are a reference drawn when they fit too.
    scale =
        SValueScale::For(ToUnit(showRates ? std::max(highestSpeed, highestRate) : highestSpeed));
    // If the speeds lead to an axis top of 1000, a highest rate of 980 is drawn and one of 1200 is
    // not, unless the rates were asked for. With no rate readings the maximum stays 0 and the
    // rates stay hidden.
    ratesShown = showRates || (highestRate > 0.0 && ToUnit(highestRate) <= scale.top);
    Layout();
    for (int t = 0; t < TrackCount; ++t)
        columns[t] = data.Track(static_cast<ETrack>(t)).Columns(from, to, Columns());
    const QFontMetrics metrics(font());
    // The last argument is how many labels fit side by side: 600 columns at 80 pixels each give 7.
    // A larger font raises the room per label above kLabelRoom.
    ticks = CTimeTicks::Ticks(
        from, to,
        Columns() /
            std::max(kLabelRoom, metrics.horizontalAdvance(QStringLiteral("Wed 28 Dec")) + 8));
}

// The read-out searches the columns, so it comes after the recount. The final update is needed
// because UpdateReadout asks for a repaint only when its text changed.
void CSpeedChart::Redraw()
{
    Recount();
    UpdateReadout();
    update();
}

QString CSpeedChart::LegendText(ETrack track) const
{
    QString text = graph_text::Load(NameOf(track));
    // Without readings in view the entry is the bare name. As the text grows with the values, the
    // legend may wrap differently after a recount, which is why Layout measures it each time.
    if (const auto& s = stats[track]) {
        text += QStringLiteral(":  ") + graph_text::Load(strings::IDS_GRAPH_MIN) +
                QLatin1Char(' ') + SpeedText(s->low) + QStringLiteral(", ") +
                graph_text::Load(strings::IDS_GRAPH_MEAN) + QLatin1Char(' ') + SpeedText(s->mean) +
                QStringLiteral(", ") + graph_text::Load(strings::IDS_GRAPH_MAX) + QLatin1Char(' ') +
                SpeedText(s->high);
    }
    return text;
}

// The single source for both measuring and painting the legend. The outage kinds are listed
// whether or not one is in view.
std::vector<CSpeedChart::SLegendEntry> CSpeedChart::LegendEntries() const
{
    const CGraphPalette palette(this->palette());
    std::vector<SLegendEntry> entries;
    for (int t = 0; t < TrackCount; ++t) {
        const auto track = static_cast<ETrack>(t);
        if (IsRate(track) && !ratesShown)
            continue;
        entries.push_back({LegendText(track), ColourOf(track),
                           IsRate(track) ? SLegendEntry::Dashed : SLegendEntry::Solid});
    }
    for (int k = 0; k < COutageTrack::KindCount; ++k) {
        const auto kind = static_cast<COutageTrack::EKind>(k);
        entries.push_back({graph_text::Load(NameOf(kind)), OutageColour(kind, palette.IsDark()),
                           SLegendEntry::Band});
    }
    return entries;
}

// A line rate shares the hue of its direction; the dashes and the thinner pen tell them apart.
QColor CSpeedChart::ColourOf(ETrack track) const
{
    const CGraphPalette palette(this->palette());
    return track == TrackDownstream || track == TrackDownRate ? palette.Downstream()
                                                              : palette.Upstream();
}

QColor CSpeedChart::OutageColour(COutageTrack::EKind kind, bool dark)
{
    switch (kind) {
    case COutageTrack::LinkDown:
        return dark ? QColor(0xff, 0x6b, 0x6b) : QColor(0xc0, 0x10, 0x20);
    case COutageTrack::RouterRestart:
        return dark ? QColor(0xd0, 0x8c, 0xff) : QColor(0x7a, 0x2c, 0xb0);
    default:
        return dark ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x70, 0x70, 0x70);
    }
}

std::optional<COutageTrack::SOutage> CSpeedChart::OutageAt(int x) const
{
    std::optional<COutageTrack::SOutage> found;
    for (const COutageTrack::SOutage& outage : OutagesShown()) {
        // Uses the same minimum width as the painting and adds a pixel on either side, so a short
        // drop can be hit: an outage starting and ending at x = 100 answers from 99 to 103.
        const int left = XOf(outage.from);
        const int right = std::max(XOf(outage.to), left + kMinOutagePixels);
        if (x >= left - 1 && x <= right + 1)
            found = outage; // the latest that began: drawn on top
    }
    return found;
}

QString CSpeedChart::ReadoutAt(const QPoint& position) const
{
    if (!plot.contains(position))
        return QString();
    const int column = position.x() - plot.left();
    // Near enough is within a gap or a column, whichever is wider.
    const double secondsPerColumn = static_cast<double>(view.Span()) / Columns();
    // Half the gap, counted in columns and never less than one. A gap of 40 s at 6 s per column
    // gives 40 / 6 / 2 = 3 columns; over seven days in 600 columns it falls to 0 and is raised to
    // 1.
    const int reach =
        std::max(1, static_cast<int>(static_cast<double>(gapSeconds) / secondsPerColumn / 2));
    // Finds the column nearest to the pointer within reach, or null. On a tie the strict
    // comparison keeps the one found first. The pointer refers into `columns` and is good only
    // until the next Recount.
    const auto near = [&](ETrack track) -> const CSpeedTrack::SColumn* {
        const CSpeedTrack::SColumn* best = nullptr;
        for (const CSpeedTrack::SColumn& c : columns[track]) {
            const int distance = std::abs(c.index - column);
            if (distance <= reach && (!best || distance < std::abs(best->index - column)))
                best = &c;
        }
        return best;
    };
    const CSpeedTrack::SColumn* down = near(TrackDownstream);
    const CSpeedTrack::SColumn* up = near(TrackUpstream);
    // The heading takes its time from the downstream column, else the upstream one, else the
    // pointer itself. A column holding several readings shows the first and last moment.
    const CSpeedTrack::SColumn* timed = down ? down : up;
    QString text;
    if (timed) {
        text = MomentText(timed->first);
        if (timed->last != timed->first)
            text += QStringLiteral(" \u2013 ") + CTimeTicks::MinuteText(timed->last);
    } else {
        text = MomentText(TimeAt(position.x()));
    }
    // Adds one line per direction even if no reading is near; SpeedText then gets -1.0 in place of
    // a mean. The range is added only where the column's lowest and highest values differ.
    const auto line = [&](ETrack track, const CSpeedTrack::SColumn* c) {
        QString piece = QLatin1Char('\n') + graph_text::Load(NameOf(track)) + QStringLiteral(": ") +
                        SpeedText(c ? c->mean : -1.0);
        if (c && c->low != c->high)
            piece += QStringLiteral(" (") + graph_text::Load(strings::IDS_GRAPH_MIN) +
                     QLatin1Char(' ') + SpeedText(c->low) + QStringLiteral(", ") +
                     graph_text::Load(strings::IDS_GRAPH_MAX) + QLatin1Char(' ') +
                     SpeedText(c->high) + QLatin1Char(')');
        return piece;
    };
    text += line(TrackDownstream, down) + line(TrackUpstream, up);
    if (const auto outage = OutageAt(position.x()))
        text += QLatin1Char('\n') + graph_text::Load(NameOf(outage->kind)) + QStringLiteral(": ") +
                MomentText(outage->from) + QLatin1Char(' ') +
                graph_text::Load(strings::IDS_GRAPH_FOR) + QLatin1Char(' ') +
                DurationText(outage->Seconds());
    return text;
}

// The text is stored before the signal goes out, so a slot calling Readout gets the new one, and
// an unchanged text emits nothing. No pointer, or one outside the plot, makes the text empty.
void CSpeedChart::UpdateReadout()
{
    const QString text = pointer ? ReadoutAt(*pointer) : QString();
    if (text == readout)
        return;
    readout = text;
    emit ReadoutChanged(readout);
    update();
}

void CSpeedChart::PaintGrid(QPainter& painter) const
{
    const CGraphPalette palette(this->palette());
    const QFontMetrics metrics(font());
    painter.setPen(QPen(palette.Grid(), 1));
    // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
    // height, hence the adjustment.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    const int steps = scale.Steps();
    for (int i = 0; i <= steps; ++i) {
        // Placed from the step's share of the whole height, so rounding does not add up: step 2 of
        // 5 in a plot 300 high lies 120 pixels above the bottom.
        const int y = plot.bottom() -
                      static_cast<int>(std::lround(static_cast<double>(i) * plot.height() / steps));
        // Set anew on each round, because the label below switches the pen to the text colour.
        painter.setPen(QPen(palette.Grid(), 1));
        painter.drawLine(plot.left() - kTickLength, y, plot.right(), y);
        painter.setPen(palette.Text());
        // One decimal for steps below 1, the same rule by which Layout measured the widest label.
        const QString label = QLocale().toString(scale.step * i, 'f', scale.step < 1.0 ? 1 : 0);
        painter.drawText(
            QRect(0, y - metrics.height() / 2, plot.left() - kTickLength - 2, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, label);
    }
    const QString unit = graph_text::Load(speedUnit == reading_format::kUnitKilobits
                                              ? strings::IDS_UNIT_KBPS
                                              : strings::IDS_UNIT_KBYTES_PER_SEC);
    painter.drawText(QPoint(plot.left() + 4, plot.top() + metrics.ascent() + 2), unit);
    for (const CTimeTicks::STick& tick : ticks) {
        const int x = XOf(tick.time);
        painter.setPen(QPen(palette.Grid(), 1));
        painter.drawLine(x, plot.top(), x, plot.bottom() + kTickLength);
        painter.setPen(palette.Text());
        const int top = plot.bottom() + kTickLength + 1;
        painter.drawText(QRect(x - kLabelRoom, top, 2 * kLabelRoom, metrics.height()),
                         Qt::AlignHCenter, tick.label);
        // The date goes in the second of the two rows that Layout keeps free, under ticks that
        // carry one.
        if (!tick.date.isEmpty())
            painter.drawText(
                QRect(x - kLabelRoom, top + metrics.height(), 2 * kLabelRoom, metrics.height()),
                Qt::AlignHCenter, tick.date);
    }
}

void CSpeedChart::PaintOutages(QPainter& painter) const
{
    const CGraphPalette palette(this->palette());
    for (const COutageTrack::SOutage& outage : OutagesShown()) {
        // An outage may have begun before the view or run past it, so both ends are held to the
        // plot. The minimum width is applied before the right-hand limit, so at the very edge a
        // band may be narrower.
        const int left = std::max(XOf(outage.from), plot.left());
        const int right = std::min(std::max(XOf(outage.to), left + kMinOutagePixels), plot.right());
        QColor colour = OutageColour(outage.kind, palette.IsDark());
        painter.fillRect(
            QRect(QPoint(left, plot.bottom() - kStripHeight), QPoint(right, plot.bottom())),
            colour);
        // The strip above was filled in the solid colour; only the shade over the rest of the plot
        // is see-through, so that the grid stays visible beneath it.
        colour.setAlpha(kShadeAlpha);
        painter.fillRect(
            QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom() - kStripHeight)), colour);
    }
}

void CSpeedChart::PaintTrack(QPainter& painter, ETrack track) const
{
    const std::vector<CSpeedTrack::SColumn>& shown = columns[track];
    if (shown.empty())
        return;
    const double pixelsPerUnit = plot.height() / scale.top;
    // Values are capped just above the top of the axis, so one that does not fit runs out at the
    // plot's edge, where the clip cuts it, instead of reaching far outside. Y grows downwards,
    // hence the subtraction.
    const auto yOf = [&](double bytesPerSecond) {
        return plot.bottom() - std::min(ToUnit(bytesPerSecond), scale.top * 1.02) * pixelsPerUnit;
    };
    // The middle of the pixel column; the band reaches half a pixel to either side and so covers
    // the column fully.
    const auto xOf = [&](const CSpeedTrack::SColumn& c) { return plot.left() + c.index + 0.5; };
    const QColor colour = ColourOf(track);
    QColor band = colour;
    band.setAlpha(kBandAlpha);
    // One path per joined stretch: the band first, then its mean line over it.
    for (std::size_t start = 0; start < shown.size();) {
        // A stretch runs up to the next column that does not join its predecessor. If columns 0
        // and 3 of five do not join, the stretches are 0 to 2 and 3 to 4, with nothing drawn
        // between them.
        std::size_t stop = start + 1;
        while (stop < shown.size() && shown[stop].joinsPrevious)
            ++stop;
        if (!IsRate(track)) {
            QPolygonF area;
            for (std::size_t i = start; i < stop; ++i)
                area << QPointF(xOf(shown[i]) - 0.5, yOf(shown[i].high))
                     << QPointF(xOf(shown[i]) + 0.5, yOf(shown[i].high));
            // Back from right to left along the lowest values, which closes the outline begun
            // along the highest. The index is unsigned, so it is tested before it is decremented:
            // with start 0 and stop 3 it visits 2, 1, 0 and ends without wrapping.
            for (std::size_t i = stop; i-- > start;)
                area << QPointF(xOf(shown[i]) + 0.5, yOf(shown[i].low))
                     << QPointF(xOf(shown[i]) - 0.5, yOf(shown[i].low));
            painter.setPen(Qt::NoPen);
            painter.setBrush(band);
            painter.drawPolygon(area);
        }
        QPolygonF line;
        for (std::size_t i = start; i < stop; ++i)
            line << QPointF(xOf(shown[i]), yOf(shown[i].mean));
        if (line.size() == 1)
            line << line.front() + QPointF(1.0, 0.0); // a lone reading still shows
        QPen pen(colour, IsRate(track) ? kRatePen : kSpeedPen,
                 IsRate(track) ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
        start = stop;
    }
}

void CSpeedChart::PaintCrosshair(QPainter& painter) const
{
    // The read-out is empty whenever the pointer is off the plot, so no cross is drawn over the
    // axes or the legend.
    if (!pointer || readout.isEmpty())
        return;
    const CGraphPalette palette(this->palette());
    QColor cross = palette.Text();
    cross.setAlpha(128);
    painter.setPen(QPen(cross, 1, Qt::DotLine));
    painter.drawLine(pointer->x(), plot.top(), pointer->x(), plot.bottom());
    painter.drawLine(plot.left(), pointer->y(), plot.right(), pointer->y());
    const QFontMetrics metrics(font());
    const QRect needed =
        metrics.boundingRect(QRect(0, 0, width(), height()), Qt::AlignLeft, readout)
            .adjusted(-4, -3, 4, 3);
    // The measured rectangle starts left of and above zero because of its margins; taking off its
    // top left corner puts the box exactly kReadoutOffset from the pointer.
    QRect box =
        needed.translated(*pointer + QPoint(kReadoutOffset, kReadoutOffset) - needed.topLeft());
    // Beside the pointer, on whichever side has room.
    if (box.right() > plot.right())
        box.moveRight(pointer->x() - kReadoutOffset);
    if (box.bottom() > plot.bottom())
        box.moveBottom(pointer->y() - kReadoutOffset);
    QColor back = palette.Background();
    back.setAlpha(235);
    painter.setPen(QPen(palette.Grid(), 1));
    painter.setBrush(back);
    painter.drawRect(box);
    painter.setPen(palette.Text());
    painter.drawText(box.adjusted(4, 3, -4, -3), Qt::AlignLeft, readout);
}

// Starts where Layout stopped reserving room and wraps as LegendHeight counted; any change to the
// widths here belongs there too.
void CSpeedChart::PaintLegend(QPainter& painter) const
{
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height() + 2;
    int x = kPad;
    int y = height() - kPad - LegendHeight();
    for (const SLegendEntry& entry : LegendEntries()) {
        const int wide = kSwatch + 4 + metrics.horizontalAdvance(entry.text) + kLegendGap;
        if (x > kPad && x + wide > width() - kPad) {
            x = kPad;
            y += rowHeight;
        }
        const int middle = y + rowHeight / 2;
        switch (entry.shape) {
        case SLegendEntry::Band:
            painter.fillRect(QRect(x, middle - 4, kSwatch, 8), entry.colour);
            break;
        case SLegendEntry::Dashed:
            painter.setPen(QPen(entry.colour, 1.5, Qt::DashLine));
            painter.drawLine(x, middle, x + kSwatch, middle);
            break;
        case SLegendEntry::Solid:
            painter.setPen(QPen(entry.colour, 2.5));
            painter.drawLine(x, middle, x + kSwatch, middle);
            break;
        }
        painter.setPen(CGraphPalette(palette()).Text());
        painter.drawText(QRect(x + kSwatch + 4, y, wide, rowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, entry.text);
        x += wide;
    }
}

void CSpeedChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const CGraphPalette palette(this->palette());
    // Must stay first and cover everything, since Qt does not clear the background of this widget.
    painter.fillRect(rect(), palette.Background());
    PaintGrid(painter);
    PaintOutages(painter);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keeps lines and bands off the labels, as capped values and the pen's width can reach past
    // the plot.
    painter.setClipRect(plot);
    for (ETrack track : {TrackDownRate, TrackUpRate}) {
        if (ratesShown)
            PaintTrack(painter, track);
    }
    // Downstream is painted last and so lies on top where the lines cross.
    for (ETrack track : {TrackUpstream, TrackDownstream})
        PaintTrack(painter, track);
    // The legend lies outside the plot and the read-out box may reach beyond it, so the clip has
    // to go before they are drawn.
    painter.setClipping(false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    PaintLegend(painter);
    PaintCrosshair(painter);
}

void CSpeedChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // Each move pans by the distance since the last one, so the start is moved along. Dragging
    // right shows earlier times, hence the minus: 10 pixels at 6 s per column pan by -60 s.
    if (dragFrom) {
        const double secondsPerColumn = static_cast<double>(view.Span()) / Columns();
        const int moved = at.x() - *dragFrom;
        dragFrom = at.x();
        PanBy(-static_cast<std::int64_t>(std::llround(moved * secondsPerColumn)));
    }
    pointer = at;
    UpdateReadout();
    // The cross moves with the pointer even where the read-out's text stays the same, so a repaint
    // is always asked for.
    update();
}

void CSpeedChart::mousePressEvent(QMouseEvent* event)
{
    // A drag begins only inside the plot, though the release ends it wherever it happens.
    if (event->button() == Qt::LeftButton && plot.contains(event->position().toPoint()))
        dragFrom = event->position().toPoint().x();
    QWidget::mousePressEvent(event);
}

void CSpeedChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragFrom.reset();
    QWidget::mouseReleaseEvent(event);
}

void CSpeedChart::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 units for a notch of a common wheel, and finer devices send parts of it. The
    // factor follows smoothly: one notch gives 0.8, two give 0.64, half a notch about 0.89, and
    // one the other way 1.25.
    const double notches = event->angleDelta().y() / kWheelNotch;
    if (notches == 0.0)
        return;
    // The pointer's place across the plot, 0 at the left edge and 1 at the right; over the axis
    // labels it falls outside that range.
    const double fraction = static_cast<double>(event->position().x() - plot.left()) / Columns();
    ZoomAt(fraction, std::pow(kZoomPerNotch, notches));
    event->accept();
}

void CSpeedChart::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Home) {
        GoLive();
        return;
    }
    // Other keys go to the base class, which leaves them for the parent widget to handle.
    QWidget::keyPressEvent(event);
}

void CSpeedChart::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Clearing the pointer empties the read-out and removes the cross, and an unfinished drag
    // ends, so a pointer that comes back does not make the view jump.
    pointer.reset();
    dragFrom.reset();
    UpdateReadout();
    update();
}

void CSpeedChart::resizeEvent(QResizeEvent* event)
{
    // Both width and height feed Layout, so a full recount follows rather than a repaint alone.
    QWidget::resizeEvent(event);
    // The columns follow the width.
    Redraw();
}
