// A port is there on Linux when its name names an existing file (a link followed).
#include "protocol/qt/port_watch.hpp"

#include <QFileInfo>

namespace corvel {

bool port_is_there(const QString& path) { return QFileInfo::exists(path); }

}  // namespace corvel
