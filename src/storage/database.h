// The user database (Corvellum.db): positions, bookmarks, radio favorites, podcast
// subscriptions, scheduled events and song history. One SQLite connection, used only
// from the UI thread. The operations live in the database_*.h headers as free
// functions taking the Database; each returns its failure value when the connection
// is not open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>

struct sqlite3;

namespace corvellum {

class Database {
  public:
    // Seconds since 1970-01-01 00:00 UTC.
    using Clock = std::function<std::int64_t()>;

    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens Corvellum.db in the user files folder (portable or installed rule).
    // True also when already open; on failure the connection stays closed and the
    // reason goes to the log.
    bool open();
    // Opens the given file, creating it if missing.
    bool open(const std::filesystem::path& file);
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // Open but read-only (a read-only file or folder): reads work, every change fails.
    bool readOnly() const { return readOnly_; }

    // The file of the open connection; empty when closed. A worker opens its own connection
    // to it (a connection is used by one thread only).
    std::filesystem::path file() const;

    // The open connection, or null.
    sqlite3* handle() const { return db_; }

    // "Now" for the created, last_updated and timestamp columns and the due test.
    std::int64_t now() const;
    // Replaces the system clock (tests pin the time with it).
    void setClock(Clock clock);

  private:
    sqlite3* db_ = nullptr;
    bool readOnly_ = false;
    Clock clock_;
};

// Where open() puts the file: Corvellum.db in UserFilesFolder(programFolder).
std::filesystem::path DatabaseFilePath(const std::filesystem::path& programFolder);

}  // namespace corvellum
