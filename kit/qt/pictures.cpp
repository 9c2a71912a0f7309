#include "kit/qt/pictures.hpp"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>
#include <map>
#include <memory>

// The resource file is compiled into a static library: its registration must be asked for.
static void init_picture_resources() { Q_INIT_RESOURCE(corvel); }

namespace corvel {

namespace {

struct PICTURE_FILE {
    const char* path;
    QSize size;
};

constexpr std::array<PICTURE_FILE, 9> PICTURE_FILES = {{
    {":/pictures/port_closed.svg", {16, 16}},
    {":/pictures/port_open.svg", {17, 16}},
    {":/pictures/filter_add.svg", {16, 16}},
    {":/pictures/filter_delete.svg", {16, 16}},
    {":/pictures/filter_modify.svg", {16, 16}},
    {":/pictures/upgrade_start.svg", {16, 16}},
    {":/pictures/upgrade_browse.svg", {16, 16}},
    {":/pictures/upgrade_exit.svg", {16, 16}},
    {":/pictures/corvel-cfg.svg", {32, 32}},
}};

// Renders a drawing when a size is first asked for, and keeps each size rendered: a
// picture costs nothing until it is shown, and is sharp at the screen's pixel ratio.
class svg_engine : public QIconEngine {
public:
    explicit svg_engine(const PICTURE_FILE& file) : file_(file) {}

    QIconEngine* clone() const override { return new svg_engine(file_); }
    QString key() const override { return QStringLiteral("corvel_svg"); }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return file_.size.scaled(size, Qt::KeepAspectRatio); }

    // The sizes a window system is handed when it takes every size at once (the window's
    // icon): the drawing's own size and twice it, which it scales as it needs. Asked for
    // nothing, Qt would render four sizes up to 128 pixels before the window shows.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {file_.size, file_.size * 2}; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override
    {
        const QSize pixels = actualSize(size, mode, QIcon::Off) * scale;
        const auto key = std::pair{std::pair{pixels.width(), pixels.height()}, static_cast<int>(mode)};
        auto found = rendered_.find(key);
        if (found == rendered_.end()) {
            QPixmap pixmap(pixels);
            pixmap.fill(Qt::transparent);
            QPainter painter(&pixmap);
            renderer().render(&painter);
            painter.end();
            if (mode == QIcon::Disabled)
                pixmap = disabled(pixmap);
            found = rendered_.emplace(key, pixmap).first;
        }
        QPixmap result = found->second;
        result.setDevicePixelRatio(scale);
        return result;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size(), mode, state, ratio));
    }

private:
    QSvgRenderer& renderer()
    {
        if (!renderer_) {
            init_picture_resources();
            renderer_ = std::make_unique<QSvgRenderer>(QString::fromLatin1(file_.path));
        }
        return *renderer_;
    }

    // A disabled button shows its picture faded.
    static QPixmap disabled(const QPixmap& pixmap)
    {
        QPixmap faded(pixmap.size());
        faded.fill(Qt::transparent);
        QPainter painter(&faded);
        painter.setOpacity(0.4);
        painter.drawPixmap(0, 0, pixmap);
        return faded;
    }

    PICTURE_FILE file_;
    std::unique_ptr<QSvgRenderer> renderer_;
    std::map<std::pair<std::pair<int, int>, int>, QPixmap> rendered_;
};

}  // namespace

const QIcon& picture_icon(picture which)
{
    static const std::array<QIcon, PICTURE_FILES.size()> icons = [] {
        std::array<QIcon, PICTURE_FILES.size()> all;
        for (std::size_t i = 0; i < PICTURE_FILES.size(); ++i)
            all[i] = QIcon(new svg_engine(PICTURE_FILES[i]));
        return all;
    }();
    return icons[static_cast<std::size_t>(which)];
}

QSize picture_size(picture which) { return PICTURE_FILES[static_cast<std::size_t>(which)].size; }

}  // namespace corvel
