#include "protocol/main_view.hpp"

namespace corvel {

std::string status_line_text(char language_flag, const std::string& message)
{
    return (language_flag == 'e' ? "Tips->" : "提示->") + message;
}

}  // namespace corvel
