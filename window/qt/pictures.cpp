#include "window/qt/pictures.hpp"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <array>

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

QIcon render(const PICTURE_FILE& file)
{
    QSvgRenderer renderer{QString::fromLatin1(file.path)};
    QIcon icon;
    for (const int ratio : {1, 2, 3}) {
        QPixmap pixmap(file.size * ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

const QIcon& picture_icon(picture which)
{
    static const std::array<QIcon, PICTURE_FILES.size()> icons = [] {
        init_picture_resources();
        std::array<QIcon, PICTURE_FILES.size()> all;
        for (std::size_t i = 0; i < PICTURE_FILES.size(); ++i)
            all[i] = render(PICTURE_FILES[i]);
        return all;
    }();
    return icons[static_cast<std::size_t>(which)];
}

QSize picture_size(picture which) { return PICTURE_FILES[static_cast<std::size_t>(which)].size; }

}  // namespace corvel
