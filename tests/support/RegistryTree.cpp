/*
 * Copies whole registry subtrees between a KeySnapshot and a Registry, deletes subtrees, and sets
 * single values, all through the W calls on paths given in UTF-8 below a root handle. Writing
 * opens or makes each key on the way down; reading and deleting walk depth first over read
 * handles, enumerating subkeys by index. Any failed call throws RegistryTreeError naming the call
 * and the key or value path being worked on. kMaxDepth and kMaxEntries bound every walk, so a
 * registry that keeps answering turns into an error rather than an endless loop.
 */
#include "tests/support/RegistryTree.h"

#include "registry/KeyHandle.h"
#include "registry/RegistryRoutines.h"
#include "tests/support/Utf8.h"

namespace wof {
namespace {

// The registry's own limit on depth; the same bound on the entries of one
// key ends a walk on a registry that keeps handing back the same key.
constexpr int kMaxDepth = 512;
constexpr std::uint32_t kMaxEntries = 1u << 20;

// The message reads like "RegOpenKeyExW of HKCU\\A failed with status N", where N is the status
// exactly as the call returned it.
void Check(RegStatus status, const char* call, const std::string& path) {
    if (status != kErrorSuccess)
        throw RegistryTreeError(std::string(call) + " of " + path + " failed with status " + std::to_string(status));
}

// depth is 0 at the path the caller gave; depth 513, or an index reaching 1048576, throws.
void CheckBounds(int depth, std::uint32_t index, const std::string& path) {
    if (depth > kMaxDepth || index >= kMaxEntries)
        throw RegistryTreeError(path + " lies deeper or holds more than a registry can");
}

// Builds the paths shown in error messages only, e.g. Below("HKCU\\A", "v") gives "HKCU\\A\\v".
std::string Below(const std::string& path, const std::string& name) { return path + "\\" + name; }

// Opens name below parent for all access, or makes it with cls.
KeyHandle OpenOrMake(Registry& registry, HKey parent, const std::string& name, const std::string* cls,
                     const std::string& shown) {
    // Only kErrorFileNotFound leads to a create, so an existing key keeps its own class; any other
    // open error goes straight to Check. A null cls creates with no class at all, unlike a pointer
    // to an empty string.
    KeyHandle key(registry);
    RegStatus status = registry.OpenKeyExW(parent, Utf16FromUtf8(name), kKeyAllAccess, key.put());
    if (status == kErrorFileNotFound) {
        const std::u16string wideClass = Utf16FromUtf8(cls ? *cls : std::string());
        std::uint32_t disposition = 0;
        status = registry.CreateKeyExW(parent, Utf16FromUtf8(name), cls ? &wideClass : nullptr, kKeyAllAccess,
                                       key.put(), &disposition);
    }
    Check(status, "RegCreateKeyExW", shown);
    return key;
}

// The keys above path are made without a class, path itself with cls.
KeyHandle OpenOrMakePath(Registry& registry, HKey root, const std::string& path, const std::string* cls) {
    // For "A\\B\\C" this opens or makes A, then B below it, then C with cls; each parent handle's
    // scope ends once its child has been opened.
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos) return OpenOrMake(registry, root, path, cls, path);
    const KeyHandle parent = OpenOrMakePath(registry, root, path.substr(0, slash), nullptr);
    return OpenOrMake(registry, parent.get(), path.substr(slash + 1), cls, path);
}

// Values are written before subkeys; values and subkeys already present but absent from tree are
// left as they are.
void WriteKey(Registry& registry, HKey key, const KeySnapshot& tree, const std::string& shown) {
    for (const SnapshotValue& value : tree.values)
        Check(SetValueExactly(registry, key, Utf16FromUtf8(value.name), value.type, value.data.data(),
                              static_cast<std::uint32_t>(value.data.size())),
              "RegSetValueExW", Below(shown, value.name));
    for (const KeySnapshot& sub : tree.subkeys) {
        const std::string subShown = Below(shown, sub.name);
        // The handle returned by OpenOrMake lives until this full expression ends, which covers
        // the whole recursive write.
        WriteKey(registry, OpenOrMake(registry, key, sub.name, &sub.cls, subShown).get(), sub, subShown);
    }
}

class TreeReader {
public:
    // One buffer sized for the longest value name also serves subkey enumeration in Read.
    explicit TreeReader(Registry& registry) : registry_(registry), name_(kMaxValueNameChars + 1, u'\0') {}

    KeySnapshot Read(HKey key, const std::string& shown, int depth) {
        // Read leaves the name empty; the caller fills it in.
        KeySnapshot tree{"", ReadClass(key, shown), {}, {}};
        for (std::uint32_t index = 0; ReadValue(key, index, shown, &tree); ++index) CheckBounds(depth, index, shown);
        for (std::uint32_t index = 0;; ++index) {
            CheckBounds(depth, index, shown);
            std::uint32_t nameSize = kMaxKeyNameChars + 1;
            // nameSize goes in as the buffer's size in characters and comes back as the name's
            // length without its terminator.
            const RegStatus status = registry_.EnumKeyExW(key, index, &name_[0], &nameSize, nullptr, nullptr);
            if (status == kErrorNoMoreItems) return tree;
            Check(status, "RegEnumKeyExW", shown);
            const std::u16string name = name_.substr(0, nameSize);
            const std::string subShown = Below(shown, Utf8FromUtf16(name));
            KeyHandle sub(registry_);
            Check(registry_.OpenKeyExW(key, name, kKeyRead, sub.put()), "RegOpenKeyExW", subShown);
            tree.subkeys.push_back(Read(sub.get(), subShown, depth + 1));
            // Set only after the recursive Read, which returns an empty name.
            tree.subkeys.back().name = Utf8FromUtf16(name);
        }
    }

private:
    // Wine sizes a long class wrong when asked for its size alone, so the
    // buffer grows until the class fits.
    std::string ReadClass(HKey key, const std::string& shown) {
        // Starts at 64 characters and doubles on more-data: a 100-character class fails at 64 and
        // fits at 128. Past kMaxEntries characters it stops growing and Check reports the last
        // status.
        for (std::u16string cls(64, u'\0');; cls.resize(cls.size() * 2)) {
            std::uint32_t size = static_cast<std::uint32_t>(cls.size());
            const RegStatus status = registry_.QueryInfoKeyW(key, &cls[0], &size, nullptr, nullptr);
            if ((status != kErrorMoreData && status != kErrorInsufficientBuffer) || cls.size() > kMaxEntries) {
                Check(status, "RegQueryInfoKeyW", shown);
                return Utf8FromUtf16(cls.substr(0, size));
            }
        }
    }

    // Value index into tree; false at the end. The data buffer has a spare
    // byte: the reported size is all a correct registry needs.
    bool ReadValue(HKey key, std::uint32_t index, const std::string& shown, KeySnapshot* tree) {
        std::uint32_t nameSize = static_cast<std::uint32_t>(name_.size());
        std::uint32_t type = kRegNone;
        std::uint32_t dataSize = 0;
        // With no data buffer this call only reports the name length and the data size; the next
        // call fetches the data.
        RegStatus status = registry_.EnumValueW(key, index, &name_[0], &nameSize, &type, nullptr, &dataSize);
        if (status == kErrorNoMoreItems) return false;
        std::vector<std::uint8_t> data(dataSize + 1);
        // The first call overwrote nameSize with the name's length, so it is reset to the full
        // buffer.
        nameSize = static_cast<std::uint32_t>(name_.size());
        if (status == kErrorSuccess)
            status = registry_.EnumValueW(key, index, &name_[0], &nameSize, &type, data.data(), &dataSize);
        Check(status, "RegEnumValueW", shown);
        // Trims to the size the second call reported, e.g. a 6-byte value read into a 7-byte
        // buffer ends up 6 bytes long.
        data.resize(dataSize);
        tree->values.push_back({Utf8FromUtf16(name_.substr(0, nameSize)), type, std::move(data)});
        return true;
    }

    Registry& registry_;
    std::u16string name_;  // allocated once: a value name can take 32 KiB
};

// Listing the subkeys is all it takes: a key that may not be changed, but
// may be deleted, goes too. Deleting subkey 0 shifts the next one down.
void DeleteBelow(Registry& registry, HKey key, const std::string& shown, int depth) {
    // Always enumerates index 0; deleted only counts removals so CheckBounds can stop a registry
    // that never runs out of subkeys.
    for (std::uint32_t deleted = 0;; ++deleted) {
        CheckBounds(depth, deleted, shown);
        char16_t name[kMaxKeyNameChars + 1];
        std::uint32_t size = kMaxKeyNameChars + 1;
        const RegStatus status = registry.EnumKeyExW(key, 0, name, &size, nullptr, nullptr);
        if (status == kErrorNoMoreItems) return;
        Check(status, "RegEnumKeyExW", shown);
        const std::u16string sub(name, size);
        const std::string subShown = Below(shown, Utf8FromUtf16(sub));
        {
            KeyHandle child(registry);
            Check(registry.OpenKeyExW(key, sub, kKeyRead, child.put()), "RegOpenKeyExW", subShown);
            DeleteBelow(registry, child.get(), subShown, depth + 1);
        }
        Check(registry.DeleteKeyW(key, sub), "RegDeleteKeyW", subShown);
    }
}

}  // namespace

// tree.name is ignored; the key at path gets tree.cls only if it has to be made.
void WriteTree(Registry& registry, HKey root, const std::string& path, const KeySnapshot& tree) {
    WriteKey(registry, OpenOrMakePath(registry, root, path, &tree.cls).get(), tree, path);
}

// Only a not-found from opening path itself yields nullopt; any other failure, here or deeper,
// throws. The returned snapshot's name is empty.
std::optional<KeySnapshot> ReadTree(Registry& registry, HKey root, const std::string& path) {
    KeyHandle key(registry);
    const RegStatus status = registry.OpenKeyExW(root, Utf16FromUtf8(path), kKeyRead, key.put());
    if (status == kErrorFileNotFound) return std::nullopt;
    Check(status, "RegOpenKeyExW", path);
    return TreeReader(registry).Read(key.get(), path, 0);
}

// A missing key is nothing to delete. The scope below ends the handle on path before the key
// itself is deleted from root.
void DeleteTree(Registry& registry, HKey root, const std::string& path) {
    {
        KeyHandle key(registry);
        const RegStatus status = registry.OpenKeyExW(root, Utf16FromUtf8(path), kKeyRead, key.put());
        if (status == kErrorFileNotFound) return;
        Check(status, "RegOpenKeyExW", path);
        DeleteBelow(registry, key.get(), path, 0);
    }
    Check(registry.DeleteKeyW(root, Utf16FromUtf8(path)), "RegDeleteKeyW", path);
}

// Missing keys along path are made without a class; a failure is reported under path\\name.
void SetValue(Registry& registry, HKey root, const std::string& path, const std::string& name, std::uint32_t type,
              const std::vector<std::uint8_t>& data) {
    Check(SetValueExactly(registry, OpenOrMakePath(registry, root, path, nullptr).get(), Utf16FromUtf8(name), type,
                          data.data(), static_cast<std::uint32_t>(data.size())),
          "RegSetValueExW", Below(path, name));
}

}  // namespace wof
