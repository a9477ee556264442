/*
 * Hands the swap of a staged release to a detached shell script and reads its outcome at the next
 * start. StartSelfUpdate writes the script into the staging folder and spawns /bin/sh with each
 * value as a separate argument. The script waits for the given process, moves entries in, keeping
 * the replaced ones in "old", then starts the new program and waits for the file that
 * ConfirmUpdatedStart creates. On failure it leaves a status line, which TakeUpdateStatus reads,
 * maps to an UpdateStatus and removes.
 */
#include "updates/self_update.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

#include "common/log.h"

extern char** environ;

namespace corvellum {

// An error from exists counts as absent.
bool IsInstalledCopy(const std::filesystem::path& programFolder) {
    std::error_code ec;
    return std::filesystem::exists(programFolder / "installed.txt", ec);
}

const std::string& SelfUpdateScript() {
    // Built once. In the script, saved and placed list names separated by newlines, so fail undoes
    // exactly what moved. The three globs cover plain names, dot names and names that start with
    // two dots. mv -T never treats the target as a folder to move into. running reads /proc
    // because the new program is the script's own child and would linger as a zombie.
    static const std::string script = R"SH(#!/bin/sh
# Swaps a staged Corvellum release into a portable program folder by rename, keeps the old
# entries until the new program has said it started, and puts them back on any failure.
# Arguments: process id to wait for, staging folder, program folder, program file name, status
# file.
set -u
pid=$1
stage=$2
folder=$3
exe=$4
status=$5
new=$stage/new
old=$stage/old
nl='
'
saved=
placed=
# A file size limit must make a write fail, not end the script half-way.
trap '' XFSZ

report() {
    mkdir -p -- "$(dirname -- "$status")" 2>/dev/null
    printf '%s\n' "$1" >"$status.new" 2>/dev/null && mv -f -- "$status.new" "$status"
}
running() {
    # A child that has ended stays a zombie until waited for; kill -0 would still see it.
    state=$(sed -n 's/^State:[[:space:]]*\([A-Z]\).*/\1/p' "/proc/$1/status" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ]
}
start_old() {
    (cd -- "$folder" && exec "./$exe" </dev/null >/dev/null 2>&1) &
}
fail() {
    set -f
    IFS=$nl
    back=1
    for e in $placed; do rm -rf -- "${folder:?}/$e"; done
    for e in $saved; do mv -T -- "$old/$e" "$folder/$e" || back=0; done
    unset IFS
    set +f
    report "failed:$1"
    start_old
    # Whatever could not be put back stays in the staging folder rather than be lost.
    [ "$back" = 1 ] && rm -rf -- "$stage"
    exit 1
}

# The old program must have ended before its files are moved (two minutes at most).
n=0
while kill -0 "$pid" 2>/dev/null; do
    n=$((n + 1))
    if [ "$n" -gt 1200 ]; then
        report failed:wait
        rm -rf -- "$stage"
        exit 1
    fi
    sleep 0.1
done

[ -d "$new" ] && [ -f "$new/$exe" ] || fail swap
mkdir -- "$old" || fail swap
for path in "$new"/* "$new"/.[!.]* "$new"/..?*; do
    [ -e "$path" ] || [ -L "$path" ] || continue
    e=${path##*/}
    if [ -e "$folder/$e" ] || [ -L "$folder/$e" ]; then
        mv -T -- "$folder/$e" "$old/$e" || fail swap
        saved=$saved$e$nl
    fi
    mv -T -- "$path" "$folder/$e" || fail swap
    placed=$placed$e$nl
done

# The new program creates the file named in CORVELLUM_UPDATE_STARTED once it runs.
cd -- "$folder" || fail swap
CORVELLUM_UPDATE_STARTED=$stage/started "./$exe" </dev/null >/dev/null 2>&1 &
child=$!
n=0
while [ ! -e "$stage/started" ]; do
    # It may have said so just before it ended.
    running "$child" || [ -e "$stage/started" ] || fail start
    n=$((n + 1))
    if [ "$n" -gt 1200 ]; then
        kill "$child" 2>/dev/null
        wait "$child"
        fail start
    fi
    sleep 0.1
done
# The new program says itself that it was installed.
rm -rf -- "$stage"
exit 0
)SH";
    return script;
}

bool StartSelfUpdate(const std::filesystem::path& stagingFolder,
                     const std::filesystem::path& programFolder, const std::string& programName,
                     const std::filesystem::path& statusFile, pid_t waitFor) {
    // O_EXCL makes an existing update.sh fail the call instead of being overwritten.
    const std::filesystem::path script = stagingFolder / "update.sh";
    const int fd =
        ::open(script.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) return false;
    const std::string& text = SelfUpdateScript();
    // A single write is made, and a short write counts as failure.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) return false;

    const std::string pid = std::to_string(waitFor);
    // Each path is its own argv entry, so spaces and quotes in paths need no shell quoting. argv
    // points into these strings.
    std::vector<std::string> args = {
        "/bin/sh",   script.string(),    pid, stagingFolder.string(), programFolder.string(),
        programName, statusFile.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The script gets a session of its own, apart from the program's process group and terminal.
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

// Reads up to 64 bytes once and removes the file, so each status is reported at one start only.
UpdateStatus TakeUpdateStatus(const std::filesystem::path& statusFile) {
    const int fd = ::open(statusFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return UpdateStatus::kNone;
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(statusFile, ignored);
    const std::string text = n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : "";
    // These are exact matches that include the newline report writes. An empty or unknown text
    // gives kNone.
    if (text == "failed:swap\n") return UpdateStatus::kSwapFailed;
    if (text == "failed:start\n") return UpdateStatus::kStartFailed;
    if (text == "failed:wait\n") return UpdateStatus::kOldStillRunning;
    return UpdateStatus::kNone;
}

std::string_view UpdateStatusText(UpdateStatus status) {
    switch (status) {
        case UpdateStatus::kNone:
            return {};
        case UpdateStatus::kInstalled:
            return "The update was installed.";
        case UpdateStatus::kSwapFailed:
            return "The update failed: the program folder could not be changed. The previous "
                   "version was kept.";
        case UpdateStatus::kStartFailed:
            return "The update failed: the new version did not start. The previous version was "
                   "restored.";
        case UpdateStatus::kOldStillRunning:
            return "The update failed: Corvellum did not close in time. Nothing was changed.";
    }
    return {};
}

// Returns true whenever the variable is set, even if the file could not be created. In that case
// the script never sees the file, kills this program after its wait and restores the old one.
bool ConfirmUpdatedStart() {
    const char* file = std::getenv(kUpdateStartedVariable);
    if (file == nullptr) return false;
    const int fd = ::open(file, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    LogWrite("UPDATE", fd >= 0 ? "told the update script that we started"
                               : "cannot tell the update script that we started");
    ::unsetenv(kUpdateStartedVariable);
    return true;
}

}  // namespace corvellum
