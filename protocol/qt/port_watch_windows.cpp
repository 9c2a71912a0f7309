// A port is there on Windows when the system lists it among its COM ports: a COM name is no
// file, and a name such as \\.\COM10 is not looked up as one.
#include "ports/port_survey.hpp"
#include "protocol/qt/port_watch.hpp"

namespace corvel {

bool port_is_there(const QString& path) { return is_serial_device(path.toStdString()); }

}  // namespace corvel
