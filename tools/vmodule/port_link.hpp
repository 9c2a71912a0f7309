// The link COMn -> pseudo-terminal in the tool's ports folder (ports_directory(), beside the
// settings file), so that the tool's port list item COMn opens the virtual module.
#pragma once

#include <optional>
#include <string>

namespace corvel {

class port_link {
public:
    // Creates the folders and the link COMn (`name` is COM1 .. COM255, in any case), and
    // beside it the note ".COMn.vmodule" with this process's id and the target. A link left
    // behind by a module that has ended (its device is gone, is `target` itself, or its note
    // names a process that is no longer a virtual module) is replaced; a link to another
    // device that exists, or any other file, is refused with a message that says how to
    // remove it. Links that other modules which have ended left in the folder are removed
    // too, so that no old name leads to this module's device.
    static std::optional<port_link> create(const std::string& name, const std::string& target, std::string& error);

    port_link(port_link&& other) noexcept;
    port_link& operator=(port_link&&) = delete;
    port_link(const port_link&) = delete;
    // Removes the link and its note if the link still points at this module's device.
    ~port_link();

    const std::string& path() const { return path_; }

private:
    port_link(std::string path, std::string target);
    std::string path_;
    std::string target_;
};

}  // namespace corvel
