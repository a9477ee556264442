#include "updates/self_update.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <system_error>
#include <vector>

#include "common/log.h"

extern char** environ;

namespace corvellum {

bool IsInstalledCopy(const std::filesystem::path& programFolder) {
    std::error_code ec;
    return std::filesystem::exists(programFolder / "installed.txt", ec);
}

const std::string& SelfUpdateScript() {
    static const std::string script = R"SH(#!/bin/sh
# Installs a downloaded Corvellum release over a portable program folder.
# Arguments: process id to wait for, archive, program folder, program file name.
set -u
pid=$1
archive=$2
folder=$3
exe=$4
work=$(dirname -- "$archive")
give_up() {
    rm -rf -- "$work"
    exit 1
}
# The old program must have ended before its files are replaced (a minute at most).
n=0
while kill -0 "$pid" 2>/dev/null; do
    n=$((n + 1))
    [ "$n" -le 600 ] || give_up
    sleep 0.1
done
# Refuse names that leave the folder (absolute, "..") and links of any kind.
names=$(tar -tzf "$archive") || give_up
printf '%s\n' "$names" | while IFS= read -r name; do
    case "$name" in
        /* | .. | ../* | */.. | */../*) exit 1 ;;
    esac
done || give_up
tar -tvzf "$archive" | grep -q '^[lhcbp]' && give_up
mkdir -- "$work/new" || give_up
tar -xzf "$archive" -C "$work/new" --no-same-owner || give_up
# A release may wrap its files in one top folder.
source=$work/new
if [ "$(ls -A -- "$work/new" | wc -l)" -eq 1 ]; then
    only=$(ls -A -- "$work/new")
    [ -d "$work/new/$only" ] && source=$work/new/$only
fi
[ -x "$source/$exe" ] || give_up
cp -R -p -f -- "$source"/. "$folder"/ || give_up
rm -rf -- "$work"
cd -- "$folder" || exit 1
exec "./$exe" </dev/null >/dev/null 2>&1
)SH";
    return script;
}

bool StartSelfUpdate(const std::filesystem::path& archive,
                     const std::filesystem::path& programFolder, const std::string& programName,
                     pid_t waitFor) {
    const std::filesystem::path script = archive.parent_path() / "update.sh";
    const int fd =
        ::open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return false;
    const std::string& text = SelfUpdateScript();
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) return false;

    const std::string pid = std::to_string(waitFor);
    std::vector<std::string> args = {"/bin/sh",        script.string(),        pid,
                                     archive.string(), programFolder.string(), programName};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = 0;
    const int error = posix_spawn(&child, "/bin/sh", nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        LogWrite("UPDATE", "the update script could not start");
        return false;
    }
    LogWrite("UPDATE", "update script started for " + programFolder.string());
    return true;
}

}  // namespace corvellum
