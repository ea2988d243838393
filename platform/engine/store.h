#pragma once
// Persistent key-value store: typed entries addressed by a text key.
// Writes are visible to reads at once; flush() makes them durable. The runtime also
// commits pending writes on focus loss and at a normal exit.
#include <functional>
#include <string>
#include <string_view>

namespace rb {

class Store {
public:
    virtual ~Store() = default;

    // A read of an absent key, or of a key stored with another type, returns def.
    virtual int getInt(std::string_view key, int def) = 0;
    virtual float getFloat(std::string_view key, float def) = 0;
    virtual std::string getString(std::string_view key, std::string_view def) = 0;

    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;

    virtual bool hasKey(std::string_view key) = 0;
    virtual void deleteKey(std::string_view key) = 0;

    // Commits every pending write durably.
    virtual void flush() = 0;

    // Runs body and commits every write it made as one durable step: a process killed at
    // any moment leaves all of them or none. A flush() inside body waits for the end of
    // the outermost transaction; a transaction inside another joins it. If body throws,
    // its writes are undone (writes from before it are kept) and the exception goes on.
    // False when the commit failed: the writes were rolled back, or, with the file busy,
    // are still pending together for the next flush.
    virtual bool transaction(const std::function<void()>& body) = 0;
};

// The store of the running game.
Store& store();

}  // namespace rb
