#include "protocol/qt/link_closes.hpp"

#include <QEventLoop>

namespace corvel::link_closes {

namespace {

int waiting = 0;
QEventLoop* loop = nullptr;

}  // namespace

void begun() { ++waiting; }

void ended()
{
    if (waiting > 0 && --waiting == 0 && loop != nullptr)
        loop->quit();
}

void finish()
{
    if (waiting == 0)
        return;
    QEventLoop here;
    loop = &here;
    here.exec();
    loop = nullptr;
}

}  // namespace corvel::link_closes
