/*
 * Paints blurred shadows of rounded rectangles and decides which widget they are painted on.
 * paintBoxShadows() gets a blurred patch from patchFor(), which keeps finished ones in a cache,
 * and drawPatch() lays it out in pieces over the target. A ShadowCaster looks for a host above its
 * widget and registers with the ShadowHostState that lives as a child of that host. When the host
 * paints, the state asks its casters for position, radius and shadows, either from its event
 * filter or, for marked hosts, through paintHostedShadows(). The cache has no lock, so painting
 * belongs on one thread.
 */
#include "app/core/widgets/box_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>
#include <QWidget>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pelvora {

namespace {

// The blur of a box shadow is a Gaussian with this sigma (the usual conversion of a blur radius).
qreal sigmaFor(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// Three sigmas, rounded up: blur 10 gives sigma 6.27 and an extent of 19. No blur means no extent.
int extentFor(qreal blur) { return blur > 0 ? int(std::ceil(3 * sigmaFor(blur))) : 0; }

// Three box blurs approximate the Gaussian.
std::vector<int> boxRadii(qreal sigma)
{
    // Picks three odd box widths whose combined spread comes close to sigma; odd, so that each box
    // is centred on a pixel. For sigma 6.27 the ideal width is 12.59, so lower is 11 and upper 13;
    // mIdeal is 0.66, so one box is 11 wide and two are 13, giving radii 5, 6 and 6.
    const int n = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / n + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double mIdeal = (12 * sigma * sigma - n * lower * lower - 4 * n * lower - 3 * n) / (-4.0 * lower - 4);
    const int m = int(std::lround(mIdeal));
    std::vector<int> radii;
    for (int i = 0; i < n; ++i)
        radii.push_back(((i < m ? lower : upper) - 1) / 2);
    return radii;
}

void boxBlurLine(const float* in, float* out, int count, int stride, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            out[i * stride] = in[i * stride];
        return;
    }
    const float scale = 1.0f / float(2 * radius + 1);
    float sum = 0;
    auto at = [&](int i) { return (i < 0 || i >= count) ? 0.0f : in[i * stride]; };
    for (int i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int i = 0; i < count; ++i) {
        out[i * stride] = sum * scale;
        sum += at(i + radius + 1) - at(i - radius);
    }
}

// Each round blurs the rows into scratch and the columns back into alpha, so the result is in
// alpha after every round.
void gaussianBlur(std::vector<float>& alpha, int width, int height, qreal sigma)
{
    std::vector<float> scratch(alpha.size());
    for (int radius : boxRadii(sigma)) {
        for (int y = 0; y < height; ++y)
            boxBlurLine(alpha.data() + y * width, scratch.data() + y * width, width, 1, radius);
        for (int x = 0; x < width; ++x)
            boxBlurLine(scratch.data() + x, alpha.data() + x, height, width, radius);
    }
}

// The blurred shadow of a rounded rectangle of `size` (without offset), `extent` wider on each side.
QImage blurredShadow(QSize size, qreal radius, const BoxShadow& shadow, int extent)
{
    const int width = size.width() + 2 * extent;
    const int height = size.height() + 2 * extent;
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        // Scoped so that the painter has finished with mask before its pixels are read.
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(extent, extent, size.width(), size.height()), radius, radius);
    }
    std::vector<float> alpha(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
        float* out = alpha.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x)
            out[x] = float(qAlpha(line[x])) / 255.0f;
    }
    if (shadow.blur > 0)
        gaussianBlur(alpha, width, height, sigmaFor(shadow.blur));

    // The colour's parts are read once: a QColor call per pixel cost more than the blur.
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    const float colorAlpha = shadow.color.alphaF();
    const QRgb rgb = shadow.color.rgb();
    const float red = float(qRed(rgb)), green = float(qGreen(rgb)), blue = float(qBlue(rgb));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const float* in = alpha.data() + size_t(y) * width;
        for (int x = 0; x < width; ++x) {
            // The format is premultiplied, so each colour part is scaled by the pixel's alpha.
            // Coverage 0.5 under a colour alpha of 0.4 gives a = 0.2: red 100 is stored as 20 with
            // alpha 51. The clamp takes off rounding drift from the running sums.
            const float a = std::clamp(in[x] * colorAlpha, 0.0f, 1.0f);
            line[x] = qRgba(int(red * a + 0.5f), int(green * a + 0.5f), int(blue * a + 0.5f), int(a * 255 + 0.5f));
        }
    }
    return result;
}

// A blurred rounded rectangle whose middle row and column are uniform wherever the shape is long
// enough for that, so any larger shadow of the same radius and blur is its corners plus stretched
// edges. Along an axis too short for it, the patch has the shape's own length and is drawn 1:1.
struct ShadowPatch {
    QImage image;
    int corner = 0; // length of each corner piece along a stretched axis
    bool stretchX = false;
    bool stretchY = false;
};

struct PatchKey {
    int width = 0;
    int height = 0;
    qreal radius = 0;
    qreal blur = 0;
    QRgb color = 0;

    bool operator==(const PatchKey&) const = default;
};

size_t qHash(const PatchKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.width, key.height, key.radius, key.blur, key.color);
}

// Blurring is the costly part of painting a shadow, and the window repaints the same cards'
// shadows over and over: each patch is blurred once and kept (within a bound) by its size, corner
// radius, blur and colour.
const ShadowPatch& patchFor(QSize shape, qreal radius, const BoxShadow& shadow)
{
    const int extent = extentFor(shadow.blur);
    const int r = int(std::ceil(radius));
    // With radius 24 and blur 10 (extent 19), inner is 87 and corner 62. The image is then 87 + 38
    // = 125 wide, which leaves one column between the corners, 19 pixels from either arc and out
    // of the blur's reach of 5 + 6 + 6 = 17.
    const int inner = 2 * r + 2 * extent + 1; // straight middle long enough for the kernel
    const int corner = r + 2 * extent;
    const bool stretchX = shape.width() > inner;
    const bool stretchY = shape.height() > inner;
    const QSize size(stretchX ? inner : shape.width(), stretchY ? inner : shape.height());
    const PatchKey key{size.width(), size.height(), radius, shadow.blur, shadow.color.rgba()};

    static QHash<PatchKey, ShadowPatch> cache;
    static qint64 cachedBytes = 0;
    constexpr qint64 kCacheBytes = 32 * 1024 * 1024;
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    ShadowPatch patch;
    patch.image = blurredShadow(size, radius, shadow, extent);
    patch.corner = corner;
    patch.stretchX = stretchX;
    patch.stretchY = stretchY;
    const qint64 bytes = patch.image.sizeInBytes();
    // Over the limit the whole cache is dropped, not single entries; a patch larger than the limit
    // is still kept until the next new one.
    if (cachedBytes + bytes > kCacheBytes) {
        cache.clear();
        cachedBytes = 0;
    }
    cachedBytes += bytes;
    // The reference holds only until the next call, which may clear or regrow the table.
    return *cache.insert(key, std::move(patch));
}

struct Span {
    int source = 0;
    int sourceLength = 0;
    int target = 0;
    int targetLength = 0;
};

// The pieces along one axis: corners 1:1 and the middle stretched, or the whole 1:1.
QList<Span> spansOf(bool stretch, int corner, int sourceLength, int targetStart, int targetLength)
{
    if (!stretch)
        return {{0, sourceLength, targetStart, targetLength}};
    // For a shape 300 wide with corner 62 and extent 19, the target is 338 wide: a corner of 62 at
    // each end and the single middle column stretched to 214.
    const int middle = targetLength - 2 * corner;
    return {{0, corner, targetStart, corner},
            {corner, sourceLength - 2 * corner, targetStart + corner, middle},
            {sourceLength - corner, corner, targetStart + corner + middle, corner}};
}

void drawPatch(QPainter& painter, const ShadowPatch& patch, const QRect& target)
{
    const QList<Span> columns = spansOf(patch.stretchX, patch.corner, patch.image.width(), target.left(), target.width());
    const QList<Span> rows = spansOf(patch.stretchY, patch.corner, patch.image.height(), target.top(), target.height());
    for (const Span& row : rows)
        for (const Span& column : columns)
            painter.drawImage(QRect(column.target, row.target, column.targetLength, row.targetLength), patch.image,
                              QRect(column.source, row.source, column.sourceLength, row.sourceLength));
}

} // namespace

// Blurs the full shape on each call, without the cache.
QImage wholeBoxShadow(QSize shape, qreal radius, const BoxShadow& shadow)
{
    return blurredShadow(shape, radius, shadow, extentFor(shadow.blur));
}

QMarginsF boxShadowExtent(const ShadowSet& shadows)
{
    // Starting from zero keeps a margin from going negative when the offset outweighs the blur.
    // Blur 10 with offset (0, 8) gives 19 left and right, 11 at the top and 27 at the bottom.
    QMarginsF result;
    for (const auto& shadow : shadows) {
        const qreal extent = extentFor(shadow.blur);
        result.setLeft(std::max(result.left(), extent - shadow.offset.x()));
        result.setRight(std::max(result.right(), extent + shadow.offset.x()));
        result.setTop(std::max(result.top(), extent - shadow.offset.y()));
        result.setBottom(std::max(result.bottom(), extent + shadow.offset.y()));
    }
    return result;
}

void paintBoxShadows(QPainter& painter, const QRectF& shape, qreal radius, const ShadowSet& shadows)
{
    // Shape and offset are brought to whole pixels, so that a painter without scaling copies the
    // corner pieces unchanged.
    const QRect base = shape.toAlignedRect();
    if (base.isEmpty())
        return;
    for (const auto& shadow : shadows) {
        if (shadow.color.alpha() == 0)
            continue;
        const int extent = extentFor(shadow.blur);
        const QRect target = base.adjusted(-extent, -extent, extent, extent)
                                 .translated(qRound(shadow.offset.x()), qRound(shadow.offset.y()));
        drawPatch(painter, patchFor(base.size(), radius, shadow), target);
    }
}

namespace {

const char* const explicitHostProperty = "pelveraShadowHost";

// The casters a host carries, and for hosts that do not paint the shadows themselves, the painting
// before the host's own paint event.
class ShadowHostState : public QObject {
public:
    explicit ShadowHostState(QWidget* host) : QObject(host), host(host)
    {
        setObjectName(QStringLiteral("pelveraShadowHostState"));
        // A marked host calls paintHostedShadows() itself. This is decided only here, so the mark
        // must be set before the first caster attaches.
        if (!host->property(explicitHostProperty).toBool())
            host->installEventFilter(this);
    }

    static ShadowHostState* of(QWidget* host, bool create)
    {
        // The class has no Q_OBJECT macro, so qobject_cast cannot pick it out; hence the
        // dynamic_cast.
        for (QObject* child : host->children())
            if (auto* state = dynamic_cast<ShadowHostState*>(child))
                return state;
        return create ? new ShadowHostState(host) : nullptr;
    }

    void add(ShadowCaster* caster)
    {
        if (!casters.contains(caster))
            casters.append(caster);
        host->update();
    }

    void remove(ShadowCaster* caster)
    {
        casters.removeAll(caster);
        casters.removeAll(nullptr);
        host->update();
    }

    void paint(QPainter& painter)
    {
        // The loop dereferences the pointers unchecked, so those of deleted casters go first.
        casters.removeAll(nullptr);
        for (const QPointer<ShadowCaster>& caster : std::as_const(casters)) {
            QWidget* widget = caster->widget();
            // mapTo() below needs the host to be an ancestor of the widget, which may no longer
            // hold after a reparenting.
            if (caster->shadows().isEmpty() || !widget->isVisibleTo(host) || !host->isAncestorOf(widget))
                continue;
            const QRect shape(widget->mapTo(host, QPoint(0, 0)), widget->size());
            paintBoxShadows(painter, shape, caster->radius(), caster->shadows());
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Runs ahead of the host's paintEvent(), so what the host draws lands on top. The painter
        // ends with this block, before the host opens its own, and returning false lets the event
        // go on.
        if (watched == host && event->type() == QEvent::Paint && !casters.isEmpty()) {
            QPainter painter(host);
            painter.setClipRegion(static_cast<QPaintEvent*>(event)->region());
            paint(painter);
        }
        return false;
    }

private:
    QWidget* host;
    QList<QPointer<ShadowCaster>> casters;
};

// Starts at the parent, so a widget never hosts its own shadow; null comes back only for a widget
// without a parent.
QWidget* findHost(QWidget* widget)
{
    for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (ShadowCaster::isHost(ancestor))
            return ancestor;
        QWidget* above = ancestor->parentWidget();
        if (above && above->objectName() == QLatin1String("qt_scrollarea_viewport"))
            return ancestor; // the content of a scroll area moves with it and is clipped by it
        if (ancestor->isWindow())
            return ancestor;
    }
    return nullptr;
}

} // namespace

// The caster is a child of its widget and is deleted with it; widget must not be null.
ShadowCaster::ShadowCaster(QWidget* widget) : QObject(widget), target(widget)
{
    widget->installEventFilter(this);
    attach();
}

ShadowCaster::~ShadowCaster() { detach(); }

void ShadowCaster::markExplicitHost(QWidget* widget) { widget->setProperty(explicitHostProperty, true); }

bool ShadowCaster::isHost(const QWidget* widget) { return widget->property(explicitHostProperty).toBool(); }

void ShadowCaster::paintHostedShadows(QWidget* host, QPainter& painter)
{
    if (ShadowHostState* state = ShadowHostState::of(host, false)) {
        painter.save();
        state->paint(painter);
        painter.restore();
    }
}

void ShadowCaster::setShadows(const ShadowSet& shadows, qreal radius)
{
    // qFuzzyCompare() does not work against 0, hence the 1 added to both sides for square corners.
    if (shadows == shadowSet && qFuzzyCompare(radius + 1, cornerRadius + 1))
        return;
    shadowSet = shadows;
    cornerRadius = radius;
    if (hostWidget)
        hostWidget->update();
}

void ShadowCaster::attach()
{
    QWidget* found = findHost(target);
    if (found == hostWidget)
        return;
    // Has to come before hostWidget is overwritten, since it unregisters from the old host.
    detach();
    hostWidget = found;
    if (hostWidget)
        ShadowHostState::of(hostWidget, true)->add(this);
}

void ShadowCaster::detach()
{
    // hostWidget is a QPointer, so a host already destroyed reads as null and is left alone.
    if (hostWidget)
        if (ShadowHostState* state = ShadowHostState::of(hostWidget, false))
            state->remove(this);
    hostWidget = nullptr;
}

void ShadowCaster::refreshHost()
{
    // attach() does nothing when the host is unchanged, but a moved or resized widget still needs
    // its host painted again.
    attach();
    if (hostWidget)
        hostWidget->update();
}

bool ShadowCaster::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == target) {
        switch (event->type()) {
        // ParentChange reaches only the widget that was itself reparented; after a change further
        // up, the next Show looks for the host again.
        case QEvent::ParentChange:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            refreshHost();
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace pelvora
