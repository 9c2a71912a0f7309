#include "app/user_file.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/user_file_platform.hpp"
#include "lang/profile_texts.hpp"

namespace corvel {

BILINGUAL_TEXT text_of(const ADDED_TEXT& text) { return with_arguments(text, {}); }

BILINGUAL_TEXT too_big_text(std::size_t limit)
{
    const std::string size = limit % (1024 * 1024) == 0 ? std::to_string(limit / (1024 * 1024)) + " MiB"
                                                        : std::to_string(limit / 1024) + " KiB";
    return with_arguments(TEXT_FILE_LIMIT, {size, std::to_string(limit)});
}

BILINGUAL_TEXT file_error_text(int error_number)
{
    switch (error_number) {
    case ENOENT: return text_of(TEXT_FILE_NO_SUCH_FILE);
    case EACCES:
    case EPERM: return text_of(TEXT_FILE_NO_READ_PERMISSION);
    case ENOTDIR: return text_of(TEXT_FILE_PATH_NOT_DIRECTORY);
    case EISDIR: return text_of(TEXT_FILE_IS_DIRECTORY);
    case ELOOP: return text_of(TEXT_FILE_TOO_MANY_LINKS);
    case ENAMETOOLONG: return text_of(TEXT_FILE_NAME_TOO_LONG);
    default: return system_error_text(error_number);
    }
}

BILINGUAL_TEXT system_error_text(int error_number)
{
    switch (error_number) {
    case EACCES:
    case EPERM: return text_of(TEXT_SYSTEM_NO_PERMISSION);
    case ENOENT: return text_of(TEXT_SYSTEM_NO_ENTRY);
    case ENOTDIR: return text_of(TEXT_FILE_PATH_NOT_DIRECTORY);
    case ENAMETOOLONG: return text_of(TEXT_FILE_NAME_TOO_LONG);
    case ENOSPC: return text_of(TEXT_SYSTEM_NO_SPACE);
    case EROFS: return text_of(TEXT_SYSTEM_READ_ONLY);
#ifdef EDQUOT
    case EDQUOT: return text_of(TEXT_SYSTEM_QUOTA);
#endif
    case EIO: return text_of(TEXT_SYSTEM_IO);
    default: return with_arguments(TEXT_SYSTEM_OTHER, {std::to_string(error_number), std::strerror(error_number)});
    }
}

std::string regular_file_problem(const std::string& path) { return regular_file_problem_in_both(path).english; }

bool write_whole_file(const std::string& path, const std::string& text, BILINGUAL_TEXT& reason)
{
    const std::filesystem::path file(path);
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        reason = text_of(TEXT_FILE_IS_DIRECTORY);
        return false;
    }
    std::filesystem::path temporary = file;
    temporary += ".new";
    {
        errno = 0;
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            reason = with_arguments(TEXT_FILE_CANNOT_WRITE, {system_error_text(errno)});
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (out.fail()) {
            reason = text_of(TEXT_FILE_DISK_FULL);
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        reason = with_arguments(TEXT_FILE_CANNOT_REPLACE, {system_error_text(ec.value())});
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

}  // namespace corvel
