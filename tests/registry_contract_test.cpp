// The behaviour the routines rely on from the registry calls, pinned with
// exact statuses. Natively it checks the in-memory registry; built for
// Windows and run under Wine it checks the real registry, which is the
// reference whenever the two disagree.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "registry/Utf16.h"
#include "tests/TestRegistries.h"
#include "tests/support/Utf8.h"

namespace wof {
namespace {

// Sentinel stored in out-parameters before a call, so a count or size the call forgets to write
// fails the comparison instead of passing by chance on zero.
constexpr std::uint32_t kUnset = 0xBEEF;

// Each test works below one scratch key under HKEY_CLASSES_ROOT, emptied in SetUp and removed in
// TearDown; the handles that Create, CreateW and Open return are kept in open_ so TearDown can
// close them.
class RegistryContract : public ::testing::Test {
protected:
    // The scratch tree is deleted first, so anything a run that never reached TearDown left behind
    // cannot change this test's counts and listings.
    void SetUp() override {
        registry_ = MakeTestRegistry();
        DeleteTree(*registry_, kHkeyClassesRoot, kScratchKey);
        // Without the scratch handle no test can run, so a failed create stops the test here.
        ASSERT_EQ(kErrorSuccess,
                  registry_->CreateKeyEx(kHkeyClassesRoot, kScratchKey, nullptr, kKeyAllAccess, &scratch_, nullptr));
    }

    // Closes every handle the test left open, then the scratch handle, then removes the scratch
    // tree so the next test starts from an empty key.
    void TearDown() override {
        for (HKey key : open_) registry_->CloseKey(key);
        registry_->CloseKey(scratch_);
        DeleteTree(*registry_, kHkeyClassesRoot, kScratchKey);
    }

    // Opens or creates path below the scratch key; the fixture closes it.
    HKey Create(const std::string& path, const std::string* cls = nullptr) {
        HKey key = 0;
        EXPECT_EQ(kErrorSuccess, registry_->CreateKeyEx(scratch_, path, cls, kKeyAllAccess, &key, nullptr)) << path;
        // The handle is recorded even if the create failed; the EXPECT above has already reported
        // that.
        open_.push_back(key);
        return key;
    }

    // Same as Create, but the path and class reach the registry as UTF-16, for names the A calls
    // cannot carry.
    HKey CreateW(const std::u16string& path, const std::u16string* cls = nullptr) {
        HKey key = 0;
        EXPECT_EQ(kErrorSuccess, registry_->CreateKeyExW(scratch_, path, cls, kKeyAllAccess, &key, nullptr));
        open_.push_back(key);
        return key;
    }

    // access defaults to full rights; tests pass kKeyRead or kKeySetValue to get a handle whose
    // rights are limited.
    HKey Open(const std::string& path, std::uint32_t access = kKeyAllAccess) {
        HKey key = 0;
        EXPECT_EQ(kErrorSuccess, registry_->OpenKeyEx(scratch_, path, access, &key)) << path;
        open_.push_back(key);
        return key;
    }

    // Probes a path for existence without keeping a handle: a successful open is closed at once,
    // so only the status is left and open_ does not grow.
    RegStatus OpenStatus(const std::string& path) {
        HKey key = 0;
        RegStatus status = registry_->OpenKeyEx(scratch_, path, kKeyRead, &key);
        if (status == kErrorSuccess) registry_->CloseKey(key);
        return status;
    }

    // String data must carry its NUL: the registry adds one it finds just
    // past the given size.
    void Set(HKey key, const std::string& name, std::uint32_t type, const std::vector<std::uint8_t>& data) {
        // An ASSERT inside a void helper returns only from the helper; the test goes on, but the
        // failure is recorded.
        ASSERT_EQ(kErrorSuccess, registry_->SetValueExW(key, Utf16FromUtf8(name), type, data.data(),
                                                        static_cast<std::uint32_t>(data.size())));
    }

    // Reads a value whole; the type is REG_NONE and the data empty when the
    // value is missing.
    SnapshotValue Read(HKey key, const std::string& name) {
        // A 256-byte buffer covers the values read through this helper; a larger one gets
        // ERROR_MORE_DATA and comes back with empty data.
        SnapshotValue value{name, kRegNone, std::vector<std::uint8_t>(256)};
        std::uint32_t size = static_cast<std::uint32_t>(value.data.size());
        RegStatus status = registry_->QueryValueExW(key, Utf16FromUtf8(name), &value.type, value.data.data(), &size);
        // On success size holds the bytes written; any failure leaves data empty, so a missing
        // value and an unreadable one look alike.
        value.data.resize(status == kErrorSuccess ? size : 0);
        return value;
    }

    // Its subkeys and values, as QueryInfoKeyW counts them.
    std::pair<std::uint32_t, std::uint32_t> Counts(HKey key) {
        // Both counts start at kUnset, so a call that leaves either unwritten fails the
        // comparison.
        std::uint32_t subKeys = kUnset, values = kUnset;
        EXPECT_EQ(kErrorSuccess, registry_->QueryInfoKeyW(key, nullptr, nullptr, &subKeys, &values));
        return {subKeys, values};
    }

    // The names of key's subkeys, as the tree reader lists them.
    std::vector<std::string> SubkeyNames(HKey key) {
        std::vector<std::string> names;
        // An empty path makes ReadTree describe key itself; only the names of its direct subkeys
        // are kept, in the order the reader gives them.
        const std::optional<KeySnapshot> tree = ReadTree(*registry_, key, "");
        for (const KeySnapshot& sub : tree->subkeys) names.push_back(sub.name);
        return names;
    }

    // The registry under test, whichever one MakeTestRegistry builds.
    std::unique_ptr<Registry> registry_;
    // Every path the tests open, create or delete is relative to this handle.
    HKey scratch_ = 0;
    std::vector<HKey> open_;
};

TEST_F(RegistryContract, OpenFindsKeysWithoutRegardToCaseAndStrayBackslashes) {
    // Only Alpha and Alpha\Beta exist, so a path reaching below Beta or beside Alpha must miss.
    Create("Alpha\\Beta");
    struct Case {
        const char* path;
        RegStatus status;
    };
    // A path that begins with a backslash is refused as a bad path, while doubled or trailing
    // backslashes inside it are ignored; a missing component anywhere gives ERROR_FILE_NOT_FOUND.
    const Case cases[] = {
        {"Alpha", kErrorSuccess},           {"ALPHA\\beta", kErrorSuccess},  {"alpha\\Beta\\", kErrorSuccess},
        {"Alpha\\\\Beta", kErrorSuccess},   {"Missing", kErrorFileNotFound}, {"Alpha\\Missing", kErrorFileNotFound},
        {"Alpha\\Beta\\Gamma", kErrorFileNotFound}, {"\\Alpha", kErrorBadPathname},
    };
    for (const Case& c : cases) EXPECT_EQ(c.status, OpenStatus(c.path)) << c.path;
}

TEST_F(RegistryContract, FailedOpenAndCreateClearTheResult) {
    // 0x1234 is a marker: a failing call must overwrite it with 0, not leave it as it was.
    HKey key = 0x1234;
    EXPECT_EQ(kErrorFileNotFound, registry_->OpenKeyEx(scratch_, "Missing", kKeyRead, &key));
    EXPECT_EQ(0u, key);
    key = 0x1234;
    std::uint32_t disposition = 77;
    EXPECT_EQ(kErrorBadPathname, registry_->CreateKeyEx(scratch_, "\\Bad", nullptr, kKeyAllAccess, &key,
                                                        &disposition));
    EXPECT_EQ(0u, key);
    // Unlike the key, the disposition is left untouched when the create fails.
    EXPECT_EQ(77u, disposition);
    // The refused create must not have made a key under the name with its backslash stripped.
    EXPECT_EQ(kErrorFileNotFound, OpenStatus("Bad"));
}

TEST_F(RegistryContract, CreateKeyExMakesEveryMissingKeyAndReportsWhetherItWasNew) {
    const std::string cls = "Klass";
    HKey key = 0;
    std::uint32_t disposition = 0;
    ASSERT_EQ(kErrorSuccess, registry_->CreateKeyEx(scratch_, "One\\Two\\Three", &cls, kKeyAllAccess, &key,
                                                    &disposition));
    open_.push_back(key);
    // None of One, Two or Three existed, so the disposition reports a new key.
    EXPECT_EQ(kRegCreatedNewKey, disposition);
    EXPECT_NE(0u, key);
    EXPECT_EQ(kErrorSuccess, OpenStatus("One"));
    EXPECT_EQ(kErrorSuccess, OpenStatus("One\\Two"));

    // The class given at creation is what enumeration shows.
    HKey two = Open("One\\Two", kKeyRead);
    char16_t name[16];
    // Sizes go in as the buffer's capacity in characters, 16 here, and come back as the length
    // without the NUL, which is why the strings are built from the buffer and the returned size.
    std::uint32_t nameSize = std::size(name);
    char16_t clsOut[16];
    std::uint32_t clsSize = std::size(clsOut);
    ASSERT_EQ(kErrorSuccess, registry_->EnumKeyExW(two, 0, name, &nameSize, clsOut, &clsSize));
    EXPECT_EQ(u"Three", std::u16string(name, nameSize));
    EXPECT_EQ(u"Klass", std::u16string(clsOut, clsSize));

    // Reopening by the full path, in another case, or by just the top key each reports an existing
    // key, and none adds a sibling: scratch still holds only One.
    for (const char* again : {"One\\Two\\Three", "ONE\\two", "One"}) {
        HKey reopened = 0;
        disposition = 0;
        ASSERT_EQ(kErrorSuccess, registry_->CreateKeyEx(scratch_, again, nullptr, kKeyAllAccess, &reopened,
                                                        &disposition));
        open_.push_back(reopened);
        EXPECT_EQ(kRegOpenedExistingKey, disposition) << again;
    }
    EXPECT_EQ(std::vector<std::string>{"One"}, SubkeyNames(scratch_));
}

TEST_F(RegistryContract, CreateKeyOpensOrCreatesAWritableKey) {
    // Round 0 creates the key and round 1 opens it; both handles must be writable, and the byte
    // written through each is read back through a fresh open.
    for (int round = 0; round < 2; ++round) {
        HKey key = 0;
        ASSERT_EQ(kErrorSuccess, registry_->CreateKey(scratch_, "Plain\\Key", &key)) << round;
        open_.push_back(key);
        Set(key, "Round", kRegBinary, {static_cast<std::uint8_t>(round)});
        EXPECT_EQ(std::vector<std::uint8_t>{static_cast<std::uint8_t>(round)}, Read(Open("Plain\\Key"), "Round").data);
    }
    // Two CreateKey calls on the same path leave a single Key under Plain.
    EXPECT_EQ(std::vector<std::string>{"Key"}, SubkeyNames(Open("Plain")));
}

TEST_F(RegistryContract, DeletingSubkeyZeroShiftsTheRestDown) {
    // The three subkeys are counted before any are deleted, and scratch holds no values.
    for (const char* name : {"k1", "k2", "k3"}) Create(name);
    EXPECT_EQ(std::make_pair(3u, 0u), Counts(scratch_));
    std::vector<std::string> deleted;
    // Enumerating index 0 and deleting what it returns works only if each delete shifts the rest
    // down; the bound of five, above the three keys, leaves ERROR_NO_MORE_ITEMS to end the loop.
    for (int i = 0; i < 5; ++i) {
        char16_t name[16];
        std::uint32_t size = std::size(name);
        RegStatus status = registry_->EnumKeyExW(scratch_, 0, name, &size, nullptr, nullptr);
        if (status == kErrorNoMoreItems) break;
        ASSERT_EQ(kErrorSuccess, status);
        const std::u16string found(name, size);
        ASSERT_EQ(kErrorSuccess, registry_->DeleteKeyW(scratch_, found));
        deleted.push_back(Utf8FromUtf16(found));
    }
    // Subkeys are enumerated in name order, so k1, k2, k3 is also the order they are deleted in.
    EXPECT_EQ((std::vector<std::string>{"k1", "k2", "k3"}), deleted);
}

TEST_F(RegistryContract, DeletingValueZeroShiftsTheRestDown) {
    HKey key = Create("Values");
    // The empty name is the key's default value, counted among the values like any other.
    for (const char* name : {"v1", "v2", "v3", ""}) Set(key, name, kRegBinary, {1});
    EXPECT_EQ(std::make_pair(0u, 4u), Counts(key));
    std::vector<std::string> deleted;
    // As with subkeys, index 0 is read and deleted each time; six tries for four values leave
    // ERROR_NO_MORE_ITEMS to end the loop.
    for (int i = 0; i < 6; ++i) {
        char16_t name[16];
        std::uint32_t size = std::size(name);
        RegStatus status = registry_->EnumValueW(key, 0, name, &size, nullptr, nullptr, nullptr);
        if (status == kErrorNoMoreItems) break;
        ASSERT_EQ(kErrorSuccess, status);
        deleted.push_back(Utf8FromUtf16(std::u16string(name, size)));
        ASSERT_EQ(kErrorSuccess, registry_->DeleteValue(key, deleted.back()));
    }
    // The order values come back in is not pinned here, so the names are sorted before comparing;
    // the empty name sorts first.
    std::sort(deleted.begin(), deleted.end());
    EXPECT_EQ((std::vector<std::string>{"", "v1", "v2", "v3"}), deleted);
    EXPECT_TRUE(ReadTree(*registry_, key, "")->values.empty());
}

TEST_F(RegistryContract, DeleteValueReportsMissingValues) {
    HKey key = Create("Values");
    Set(key, "Gone", kRegBinary, {1});
    // Value names match without regard to case, so GONE deletes Gone.
    EXPECT_EQ(kErrorSuccess, registry_->DeleteValue(key, "GONE"));
    EXPECT_EQ(kRegNone, Read(key, "Gone").type);
    // A second delete of the same value, and a delete of one that never existed, both report
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(kErrorFileNotFound, registry_->DeleteValue(key, "Gone"));
    EXPECT_EQ(kErrorFileNotFound, registry_->DeleteValue(key, "Never"));
}

TEST_F(RegistryContract, DeleteKeyRefusesParentsAndMissingKeys) {
    Create("Parent\\Child");
    // DeleteKey removes only a leaf: a key that still has a subkey is refused with
    // ERROR_ACCESS_DENIED and stays.
    EXPECT_EQ(kErrorAccessDenied, registry_->DeleteKey(scratch_, "Parent"));
    EXPECT_EQ(kErrorSuccess, OpenStatus("Parent\\Child"));
    EXPECT_EQ(kErrorFileNotFound, registry_->DeleteKey(scratch_, "Missing"));
    // A delete may name a key several levels down, in any case.
    EXPECT_EQ(kErrorSuccess, registry_->DeleteKey(scratch_, "PARENT\\child"));
    EXPECT_EQ(kErrorFileNotFound, OpenStatus("Parent\\Child"));
    EXPECT_EQ(kErrorFileNotFound, registry_->DeleteKey(scratch_, "Parent\\Child"));
    EXPECT_EQ(kErrorSuccess, registry_->DeleteKey(scratch_, "Parent"));
    EXPECT_TRUE(SubkeyNames(scratch_).empty());
}

// The W calls, with the buffer and size rules the routines build on.

// RenameRegKey refuses a destination that CreateKeyExW did not make new;
// MoveSubKeys opens and deletes each subkey by the name enumeration gave.
TEST_F(RegistryContract, WideKeyCallsTakeNamesAsGivenAndTellANewKeyFromAnOldOne) {
    const std::u16string name = u"Ключ 鍵";
    HKey key = 0;
    // The same create runs twice: the first must report a new key, the second an existing one,
    // which is how a rename can tell whether its destination was already there.
    for (std::uint32_t expected : {kRegCreatedNewKey, kRegOpenedExistingKey}) {
        std::uint32_t disposition = 0;
        ASSERT_EQ(kErrorSuccess, registry_->CreateKeyExW(scratch_, name, nullptr, kKeyAllAccess, &key, &disposition));
        EXPECT_EQ(kErrorSuccess, registry_->CloseKey(key));
        EXPECT_EQ(expected, disposition);
    }
    // The name comes back from the tree reader as the same characters that went in as UTF-16.
    EXPECT_EQ(std::vector<std::string>{"Ключ 鍵"}, SubkeyNames(scratch_));
    ASSERT_EQ(kErrorSuccess, registry_->OpenKeyExW(scratch_, name, kKeyRead, &key));
    EXPECT_EQ(kErrorSuccess, registry_->CloseKey(key));
    EXPECT_EQ(kErrorSuccess, registry_->DeleteKeyW(scratch_, name));
    EXPECT_EQ(kErrorFileNotFound, registry_->OpenKeyExW(scratch_, name, kKeyRead, &key));
}

// Each value is read the two ways the routines read: as ReadRegValue does
// (the size and type with no buffer, then a buffer of exactly that size)
// and as CopyRegValues does (a name buffer of kMaxValueNameChars + 1, data
// grown to the size ERROR_MORE_DATA reports). SetValueExactly relies on
// the bytes given, and no more, being stored.
TEST_F(RegistryContract, ValuesComeBackWithTheTypeAndBytesSetValueExWWasGiven) {
    HKey key = Create("Values");
    // The set covers a string with no terminator, an odd byte count, an empty body, a name of the
    // longest allowed length and the unnamed default value; each must come back exactly as stored.
    const SnapshotValue values[] = {
        SzValue("Sz", "open"),
        {"Unterminated", kRegSz, TextBytes("abc")},
        {"Odd", kRegSz, {0x41, 0x04, 0x42}},
        {"Имя 鍵", kRegExpandSz, SzBytes("%ПУТЬ%\\Ω")},
        {"Multi", kRegMultiSz, TextBytes(std::string("a\0bc\0\0", 6))},
        {"Empty", kRegSz, {}},
        {std::string(kMaxValueNameChars, 'v'), kRegNone, {}},
        {"", kRegDword, {0x01, 0x00, 0x00, 0x80}},
    };
    // To be overwritten with another type and fewer bytes.
    Set(key, "Sz", kRegBinary, std::vector<std::uint8_t>(32, 7));
    for (const SnapshotValue& value : values) {
        // What follows the data is not NUL, so there is no terminator to pick up.
        std::vector<std::uint8_t> guarded = value.data;
        guarded.insert(guarded.end(), 2, 0xFF);
        // Empty data goes in as a null pointer with size 0; other data points into guarded but is
        // sized to the value alone.
        ASSERT_EQ(kErrorSuccess, registry_->SetValueExW(key, Utf16FromUtf8(value.name), value.type,
                                                        value.data.empty() ? nullptr : guarded.data(),
                                                        static_cast<std::uint32_t>(value.data.size())));
    }

    for (const SnapshotValue& value : values) {
        const std::u16string name = Utf16FromUtf8(value.name);
        // type and size start as 99 and kUnset so a call that skips writing either is caught.
        std::uint32_t type = 99;
        std::uint32_t size = kUnset;
        ASSERT_EQ(kErrorSuccess, registry_->QueryValueExW(key, name, &type, nullptr, &size)) << value.name;
        EXPECT_EQ(value.type, type) << value.name;
        ASSERT_EQ(value.data.size(), size) << value.name;
        // An empty value has nothing to read back, and size - 1 would wrap around.
        if (size == 0) continue;
        std::vector<std::uint8_t> data(size);
        // One byte short of the reported size must be refused, as a 4-byte DWORD offered 3 bytes
        // is; only the full size then succeeds.
        std::uint32_t shortSize = size - 1;
        EXPECT_EQ(kErrorMoreData, registry_->QueryValueExW(key, name, &type, data.data(), &shortSize)) << value.name;
        ASSERT_EQ(kErrorSuccess, registry_->QueryValueExW(key, name, &type, data.data(), &size)) << value.name;
        EXPECT_EQ(value.data, data) << value.name;
    }
    std::uint32_t size = kUnset;
    // A missing value is reported as such even when only its size is asked for.
    EXPECT_EQ(kErrorFileNotFound, registry_->QueryValueExW(key, u"Missing", nullptr, nullptr, &size));

    KeySnapshot listed;
    // kMaxValueNameChars + 1 characters: room for the longest name plus its NUL.
    std::u16string name(kMaxValueNameChars + 1, u'#');
    // With a one-byte buffer and dataSize 0, every non-empty value first gets ERROR_MORE_DATA, so
    // the retry path is taken; empty values succeed at once.
    std::vector<std::uint8_t> data(1);
    RegStatus status = kErrorSuccess;
    // The bound allows one call past the last value, which must end the loop with
    // ERROR_NO_MORE_ITEMS.
    for (std::uint32_t index = 0; status == kErrorSuccess && index <= std::size(values); ++index) {
        std::uint32_t nameSize = static_cast<std::uint32_t>(name.size());
        std::uint32_t type = 99;
        std::uint32_t dataSize = 0;
        status = registry_->EnumValueW(key, index, &name[0], &nameSize, &type, data.data(), &dataSize);
        // The retry grows data to the reported size plus one and resets nameSize to the full
        // buffer, since each call takes it as the capacity.
        if (status == kErrorMoreData) {
            data.resize(dataSize + 1);
            nameSize = static_cast<std::uint32_t>(name.size());
            status = registry_->EnumValueW(key, index, &name[0], &nameSize, &type, data.data(), &dataSize);
        }
        if (status == kErrorSuccess) {
            listed.values.push_back({Utf8FromUtf16(name.substr(0, nameSize)), type,
                                     std::vector<std::uint8_t>(data.begin(), data.begin() + dataSize)});
        }
    }
    EXPECT_EQ(kErrorNoMoreItems, status);
    // Values are listed in the order first set: Sz keeps its first place though its type and bytes
    // were replaced.
    EXPECT_EQ((KeySnapshot{"", "", {std::begin(values), std::end(values)}, {}}), listed);
}

// MoveSubKeys gives the name kMaxKeyNameChars + 1 characters and doubles
// the class buffer on ERROR_MORE_DATA; ReadClass asks QueryInfoKeyW for the
// class length with no buffer, then passes one character more for the NUL.
// A class too long for its buffer must be refused, not cut: Windows
// documents ERROR_MORE_DATA for QueryInfoKeyW, Wine answers
// ERROR_INSUFFICIENT_BUFFER, and either stops the rename.
TEST_F(RegistryContract, NamesAndClassesAreCountedInCharactersAndNeverCut) {
    // A name of exactly kMaxKeyNameChars checks that the longest allowed name is neither refused
    // nor cut.
    const std::u16string longName(kMaxKeyNameChars, u'k');
    const std::u16string text = u"Ключ 鍵";
    const std::u16string cls = u"Класс DDE";
    const std::uint32_t clsChars = static_cast<std::uint32_t>(cls.size());
    const HKey plain = CreateW(u"Long\\" + longName);
    const HKey classed = CreateW(u"Text\\" + text, &cls);
    // kMaxKeyNameChars + 1 characters fit the longest name with its NUL.
    std::u16string name(kMaxKeyNameChars + 1, u'#');
    std::u16string clsOut(cls.size() + 1, u'#');
    std::uint32_t nameSize = 0;
    std::uint32_t clsSize = 0;
    // Resets both sizes to capacities before each call, since a call writes back lengths;
    // clsBuffer is the class capacity in characters to claim for clsOut.
    auto enumerate = [&](HKey parent, std::uint32_t index, std::uint32_t clsBuffer) {
        nameSize = static_cast<std::uint32_t>(name.size());
        clsSize = clsBuffer;
        return registry_->EnumKeyExW(parent, index, &name[0], &nameSize, &clsOut[0], &clsSize);
    };

    // Long's only subkey has no class: a one-character class buffer holds just the NUL, so the
    // call succeeds and reports length 0.
    ASSERT_EQ(kErrorSuccess, enumerate(Open("Long", kKeyRead), 0, 1));
    EXPECT_EQ(longName, name.substr(0, nameSize));
    EXPECT_EQ(0u, clsSize);
    EXPECT_EQ(kErrorNoMoreItems, enumerate(Open("Long", kKeyRead), 1, 1));
    // The class has 9 characters: a 9-character buffer has no room for the NUL and is refused,
    // while 10 succeeds.
    EXPECT_EQ(kErrorMoreData, enumerate(Open("Text", kKeyRead), 0, clsChars));
    ASSERT_EQ(kErrorSuccess, enumerate(Open("Text", kKeyRead), 0, clsChars + 1));
    EXPECT_EQ(text, name.substr(0, nameSize));
    EXPECT_EQ(cls, clsOut.substr(0, clsSize));

    // For each key a size-only query gives the class length, 0 for plain and 9 for classed, and a
    // buffer of that length plus one then receives the class whole.
    for (const auto& [key, expected] : {std::pair{plain, std::u16string()}, std::pair{classed, cls}}) {
        std::uint32_t size = kUnset;
        ASSERT_EQ(kErrorSuccess, registry_->QueryInfoKeyW(key, nullptr, &size, nullptr, nullptr));
        ASSERT_EQ(expected.size(), size);
        size += 1;
        ASSERT_EQ(kErrorSuccess, registry_->QueryInfoKeyW(key, &clsOut[0], &size, nullptr, nullptr));
        EXPECT_EQ(expected, clsOut.substr(0, size));
    }
    // 9 characters for a 9-character class leaves no room for the NUL.
    clsSize = clsChars;
    const RegStatus refused = registry_->QueryInfoKeyW(classed, &clsOut[0], &clsSize, nullptr, nullptr);
    EXPECT_TRUE(refused == kErrorMoreData || refused == kErrorInsufficientBuffer) << refused;
}

TEST_F(RegistryContract, HandleOfADeletedKeyAnswersKeyDeleted) {
    HKey key = Create("Doomed");
    Set(key, "v", kRegBinary, {1});
    // key stays open while its key is deleted; every call through it afterwards must answer
    // ERROR_KEY_DELETED rather than act on the gone key.
    ASSERT_EQ(kErrorSuccess, registry_->DeleteKey(scratch_, "Doomed"));

    HKey out = 0x1234;
    std::uint32_t size = 16;
    char16_t name[16];
    std::uint8_t data[16];
    EXPECT_EQ(kErrorKeyDeleted, registry_->OpenKeyEx(key, "", kKeyRead, &out));
    // Even this failure clears the out handle.
    EXPECT_EQ(0u, out);
    EXPECT_EQ(kErrorKeyDeleted, registry_->CreateKeyEx(key, "Sub", nullptr, kKeyAllAccess, &out, nullptr));
    EXPECT_EQ(kErrorKeyDeleted, registry_->CreateKey(key, "Sub", &out));
    EXPECT_EQ(kErrorKeyDeleted, registry_->QueryValueExW(key, u"v", nullptr, data, &size));
    EXPECT_EQ(kErrorKeyDeleted, registry_->SetValueExW(key, u"v", kRegBinary, data, 1));
    EXPECT_EQ(kErrorKeyDeleted, registry_->EnumKeyExW(key, 0, name, &size, nullptr, nullptr));
    EXPECT_EQ(kErrorKeyDeleted, registry_->EnumValueW(key, 0, name, &size, nullptr, nullptr, nullptr));
    EXPECT_EQ(kErrorKeyDeleted, registry_->DeleteKey(key, "Sub"));
    EXPECT_EQ(kErrorKeyDeleted, registry_->DeleteValue(key, "v"));
    // The deleted key is gone by path too.
    EXPECT_EQ(kErrorFileNotFound, OpenStatus("Doomed"));
}

TEST_F(RegistryContract, ClosedHandleIsInvalid) {
    HKey key = 0;
    ASSERT_EQ(kErrorSuccess, registry_->CreateKeyEx(scratch_, "Closed", nullptr, kKeyAllAccess, &key, nullptr));
    ASSERT_EQ(kErrorSuccess, registry_->CloseKey(key));

    HKey out = 0x1234;
    std::uint32_t size = 16;
    char16_t name[16];
    std::uint8_t data[16] = {};
    // After close the handle is unknown, so closing it again fails like any other call through it.
    EXPECT_EQ(kErrorInvalidHandle, registry_->CloseKey(key));
    EXPECT_EQ(kErrorInvalidHandle, registry_->OpenKeyEx(key, "", kKeyRead, &out));
    EXPECT_EQ(0u, out);
    EXPECT_EQ(kErrorInvalidHandle, registry_->CreateKeyEx(key, "Sub", nullptr, kKeyAllAccess, &out, nullptr));
    EXPECT_EQ(kErrorInvalidHandle, registry_->QueryValueExW(key, u"v", nullptr, data, &size));
    EXPECT_EQ(kErrorInvalidHandle, registry_->SetValueExW(key, u"v", kRegBinary, data, 1));
    EXPECT_EQ(kErrorInvalidHandle, registry_->EnumKeyExW(key, 0, name, &size, nullptr, nullptr));
    EXPECT_EQ(kErrorInvalidHandle, registry_->DeleteValue(key, "v"));
    // 0 is never a handle.
    EXPECT_EQ(kErrorInvalidHandle, registry_->CloseKey(0));
    // Closing a handle leaves its key in place.
    EXPECT_EQ(kErrorSuccess, OpenStatus("Closed"));
}

TEST_F(RegistryContract, HandleRightsLimitWhatItCanDo) {
    HKey target = Create("Rights");
    Set(target, "v", kRegBinary, {1});
    // A read-only handle may read the value but neither set nor delete it.
    HKey reader = Open("Rights", kKeyRead);
    std::uint8_t byte = 2;
    EXPECT_EQ(kErrorAccessDenied, registry_->SetValueExW(reader, u"v", kRegBinary, &byte, 1));
    EXPECT_EQ(kErrorAccessDenied, registry_->DeleteValue(reader, "v"));
    EXPECT_EQ(std::vector<std::uint8_t>{1}, Read(reader, "v").data);

    // A set-value-only handle may write but neither query values nor enumerate subkeys; what it
    // writes is seen through the read handle.
    HKey writer = Open("Rights", kKeySetValue);
    std::uint32_t size = 1;
    char16_t name[8];
    EXPECT_EQ(kErrorAccessDenied, registry_->QueryValueExW(writer, u"v", nullptr, &byte, &size));
    EXPECT_EQ(kErrorAccessDenied, registry_->EnumKeyExW(writer, 0, name, &size, nullptr, nullptr));
    EXPECT_EQ(kErrorSuccess, registry_->SetValueExW(writer, u"v", kRegBinary, &byte, 1));
    EXPECT_EQ(std::vector<std::uint8_t>{2}, Read(reader, "v").data);
}

TEST_F(RegistryContract, ReadTreeSeesNamesClassesAndValues) {
    const std::string cls = "Shell";
    Set(Create("Tree"), "Flag", kRegDword, {1, 0, 0, 0});
    Set(Create("Tree\\Open", &cls), "", kRegSz, SzBytes("cmd"));
    Create("Tree\\Print");

    // ReadTree names the top of the tree "" whatever path was asked for, while subkeys keep their
    // own names.
    KeySnapshot expected{"", "", {SnapshotValue{"Flag", kRegDword, {1, 0, 0, 0}}}, {}};
    expected.subkeys.push_back(KeySnapshot{"Open", "Shell", {SzValue("", "cmd")}, {}});
    expected.subkeys.push_back(KeySnapshot{"Print", "", {}, {}});
    EXPECT_EQ(expected, ReadTree(*registry_, scratch_, "Tree"));
    EXPECT_EQ(KeySnapshot({"", "Shell", {SzValue("", "cmd")}, {}}), ReadTree(*registry_, scratch_, "Tree\\Open"));
    // A missing path gives nullopt rather than an empty tree.
    EXPECT_EQ(std::nullopt, ReadTree(*registry_, scratch_, "Missing"));
}

// The one rule for classes of the tests' tree writer: a key it makes gets
// its class, a key that is there keeps its own, and a key missing above the
// tree gets none.
TEST_F(RegistryContract, WriteTreeGivesANewKeyItsClassAndLeavesAnOldOneItsOwn) {
    // First write: Above is missing and is made with no class, Tree gets Top and Old gets Kept.
    WriteTree(*registry_, scratch_, "Above\\Tree", {"", "Top", {}, {{"Old", "Kept", {}, {}}}});
    const KeySnapshot again{"", "Other", {SzValue("", "top")}, {{"Old", "Other", {}, {}}, {"New", "Новый", {}, {}}}};
    // The second write asks for class Other on Tree and Old, but both exist and keep Top and Kept;
    // only New, made now, takes its class, and the default value is added to Tree.
    WriteTree(*registry_, scratch_, "Above\\Tree", again);
    const KeySnapshot tree{"Tree", "Top", {SzValue("", "top")}, {{"Old", "Kept", {}, {}}, {"New", "Новый", {}, {}}}};
    // Read from Above, Above itself has no class and Tree is its single subkey.
    EXPECT_EQ(KeySnapshot({"", "", {}, {tree}}), ReadTree(*registry_, scratch_, "Above"));
}

}  // namespace
}  // namespace wof
