/*
 * Renders an SVG path through QSvgRenderer into a pixmap of the requested device-pixel size and
 * keeps it in the global QPixmapCache. paint and pixmap both go through scaledPixmap, so every
 * size and mode is rendered once and then reused.
 */
#include "framework/SvgIcon.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmapCache>
#include <QStyle>
#include <QStyleOption>
#include <QSvgRenderer>

namespace skarvel {

namespace {

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(QString path) : m_path(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        // A painter without a device falls back to a ratio of 1.0; at ratio 2.0 a 16x16 rect gets
        // a 32x32 pixmap.
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap pm = scaledPixmap(rect.size(), mode, state, dpr);
        painter->drawPixmap(rect, pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // A 16x16 request at scale 1.5 renders 24x24 pixels; an empty result returns a null
        // pixmap.
        const QSize px = size * scale;
        if (px.isEmpty()) return {};
        // The key has path, pixel size and mode but not the state, which is ignored, so on and off
        // share one pixmap.
        const QString key = QStringLiteral("skarvel-svg:%1:%2x%3:%4")
                                .arg(m_path)
                                .arg(px.width())
                                .arg(px.height())
                                .arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm)) return pm;
        QImage img(px, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QSvgRenderer renderer(m_path);
            QPainter p(&img);
            renderer.render(&p);
        }
        pm = QPixmap::fromImage(std::move(img));
        // Disabled and selected looks come from the style, as for any icon.
        if (mode != QIcon::Normal) {
            QStyleOption opt;
            opt.palette = QApplication::palette();
            pm = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
        }
        // Marks the 24x24 pixmap of scale 1.5 as 16x16 logical, so the painter does not enlarge
        // it.
        pm.setDevicePixelRatio(scale);
        QPixmapCache::insert(key, pm);
        return pm;
    }

    // The requested size is returned unchanged, so the SVG is stretched to whatever box it is
    // given.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new SvgIconEngine(m_path); }
    QString key() const override { return QStringLiteral("skarvel-svg"); }
    // Only an empty path counts as null.
    bool isNull() override { return m_path.isEmpty(); }

private:
    QString m_path;
};

}  // namespace

QIcon SvgIcon(const QString& path) { return QIcon(new SvgIconEngine(path)); }

}  // namespace skarvel
