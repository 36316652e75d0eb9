// Encrypted configuration values and resource information files, with key
// files in temporary directories.

#include <corelib/resource_info.hpp>
#include <corelib/vornreg.hpp>
#include <corelib/vornfile.hpp>

#include "diag_test_util.hpp"
#include "file_test_util.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <unistd.h>

using namespace vorn;
using vorn_test::CTempDirTest;

// The salt of password keys comes from the settings; give the test one
// before anything reads it.
static const char kSalt[] = "0123456789ABCDEF0123456789ABCDEF01234567";
// The initializer runs setenv() before main() starts; the comma operator drops its result and
// leaves 0 for the variable.
static const int s_SaltSet = (setenv("VORN_KEY_PASSWORD_SALT", kSalt, 1), 0);

// Runs func, expects a CVornEncryptException with the given code and returns its message, so that
// the caller can also check the text. Without an exception it records a failure and returns an
// empty string; an exception of another type passes through to the test.
template <class TFunc>
static std::string s_EncryptError(TFunc func, CVornEncryptException::EErrCode code)
{
    try {
        func();
    } catch (const CVornEncryptException& e) {
        EXPECT_EQ(code, e.GetErrCode()) << e.GetMsg();
        return e.GetMsg();
    }
    ADD_FAILURE() << "no exception";
    return std::string();
}

// Fixture for tests that choose their keys through environment variables. The variables belong to
// the whole process, so TearDown() removes them before the base class does its own cleaning up. It
// does not reload the keys: a test that depends on key files calls UseKeyFiles(), or sets the
// variables and calls Reload() itself.
class Encrypt : public CTempDirTest
{
protected:
    void TearDown(void) override
    {
        unsetenv("VORN_KEY_FILES");
        unsetenv("VORN_KEY_PATHS");
        CTempDirTest::TearDown();
    }
    // Points the process key files at `files` and reads them
    void UseKeyFiles(const std::string& files)
    {
        // Must come before Reload(), which takes the list of files from this variable.
        setenv("VORN_KEY_FILES", files.c_str(), 1);
        CVornEncrypt::Reload();
    }
};

TEST(EncryptPrimitives, DigestHexAndCipher)
{
    unsigned char d[16];
    CalcMD5("", 0, d);
    EXPECT_EQ("D41D8CD98F00B204E9800998ECF8427E",
              BinToHex(std::string((char*) d, 16)));
    CalcMD5("abc", 3, d);
    EXPECT_EQ("900150983CD24FB0D6963F7D28E17F72",
              BinToHex(std::string((char*) d, 16)));
    // A million bytes are exactly 15625 blocks of 64, so the input is fed through many rounds and
    // the padding needs a block of its own.
    std::string million(1000000, 'a');
    CalcMD5(million.data(), million.size(), d);
    EXPECT_EQ("7707D6AE4E027C70EEA2A935C2296F21",
              BinToHex(std::string((char*) d, 16)));

    // The length is given because the text starts with a zero byte, where a plain C string would
    // end.
    EXPECT_EQ("00FF10", BinToHex(std::string("\x00\xff\x10", 3)));
    EXPECT_EQ(std::string("\xab\xcd", 2), HexToBin("abCD"));
    EXPECT_EQ("Invalid hexadecimal string format: abc",
              s_EncryptError([] { HexToBin("abc"); }, CVornEncryptException::eBadFormat));
    // An even number of characters, so it is the digits and not the length that are refused.
    s_EncryptError([] { HexToBin("zz"); }, CVornEncryptException::eBadFormat);

    std::string key = "0123456789abcdef";
    // Lengths just below, at and just above one block of 16, plus empty and several blocks.
    for (size_t len : { 0u, 1u, 15u, 16u, 17u, 100u }) {
        std::string data(len, 'x');
        // Multiplying by 13 gives a zero byte first and bytes above 127 from index 10 on, so the
        // data is truly binary.
        for (size_t i = 0;  i < len;  ++i) data[i] = (char) (i * 13);
        std::string enc = x_BlockTEA_Encode(key, data, 16);
        // Padding is added even to full blocks: 15 bytes give 16, 16 give 32 and 100 give 112.
        // Only empty data stays empty.
        EXPECT_EQ(len ? (len / 16 + 1) * 16 : 0u, enc.size());
        EXPECT_EQ(data, x_BlockTEA_Decode(key, enc, 16)) << len;
    }
    // a damaged cipher text gives nothing rather than garbage
    std::string enc = x_BlockTEA_Encode(key, "some text", 16);
    // Flips a single bit. The empty result is the only sign of damage, and it is the same one that
    // decoding empty data gives.
    enc[3] ^= 1;
    EXPECT_EQ("", x_BlockTEA_Decode(key, enc, 16));
}

TEST_F(Encrypt, PasswordValues)
{
    EXPECT_FALSE(CVornEncrypt::IsEncrypted(""));
    // As long as a version, a checksum and a colon together, but without the colon.
    EXPECT_FALSE(CVornEncrypt::IsEncrypted(std::string(34, '2')));
    std::string empty = CVornEncrypt::Encrypt("", "pw");
    // 34 characters of version, checksum and colon, then 64 hexadecimal digits for 32 cipher
    // bytes. The salt makes even an empty text fill more than one block; 16 bytes of text add
    // another 32 digits, which gives 130.
    EXPECT_EQ(98u, empty.size());
    EXPECT_EQ('2', empty[0]);
    EXPECT_EQ(130u, CVornEncrypt::Encrypt(std::string(16, 'q'), "pw").size());

    std::string a = CVornEncrypt::Encrypt("secret value", "pw");
    std::string b = CVornEncrypt::Encrypt("secret value", "pw");
    // The salt differs from call to call, so equal texts cannot be recognized by equal values, and
    // both still decrypt.
    EXPECT_NE(a, b);
    EXPECT_TRUE(CVornEncrypt::IsEncrypted(a));
    // A slash starts a domain name, and an empty name is not accepted.
    EXPECT_FALSE(CVornEncrypt::IsEncrypted(a + "/"));
    EXPECT_EQ("secret value", CVornEncrypt::Decrypt(a, "pw"));
    EXPECT_EQ("secret value", CVornEncrypt::Decrypt(b, "pw"));
    // The value carries the checksum of its key, so a wrong password is noticed by comparing
    // checksums, before its text would have to make sense.
    EXPECT_EQ("No decryption key found for the checksum.",
              s_EncryptError([&] { CVornEncrypt::Decrypt(a, "other"); },
                             CVornEncryptException::eMissingKey));
    s_EncryptError([&] { CVornEncrypt::Encrypt(a, ""); },
                   CVornEncryptException::eBadPassword);
    // A domain suffix does not go together with a password.
    s_EncryptError([&] { CVornEncrypt::Decrypt(a + "/dom", "pw"); },
                   CVornEncryptException::eBadFormat);
    // The digits just outside the known versions 1 and 2; the rest of the value stays intact, so
    // only the version can be the cause.
    for (char v : { '0', '3' }) {
        std::string bad = a;
        bad[0] = v;
        s_EncryptError([&] { CVornEncrypt::Decrypt(bad, "pw"); },
                       CVornEncryptException::eBadVersion);
    }
    s_EncryptError([] { CVornEncrypt::Decrypt("", "pw"); },
                   CVornEncryptException::eBadFormat);
    s_EncryptError([] { CVornEncrypt::Decrypt("2ABC", "pw"); },
                   CVornEncryptException::eBadFormat);
    // an empty cipher part is an error of ours, not a standard exception
    s_EncryptError([&] { CVornEncrypt::Decrypt(a.substr(0, 34), "pw"); },
                   CVornEncryptException::eBadFormat);
}

TEST_F(Encrypt, VersionOneValues)
{
    std::string line = CVornEncrypt::GenerateKey("seed");
    // A key line is a version digit, 32 checksum digits and a colon, so the key's own digits start
    // at index 34.
    std::string key = HexToBin(line.substr(34));
    // version 1: no salt in front of the text
    std::string v1 = "1" + CVornEncrypt::x_GetBinKeyChecksum(key) + ":"
        + BinToHex(x_BlockTEA_Encode(key, "old value", 16));
    // The map is looked up by the binary checksum, hence the HexToBin() around the hexadecimal
    // one. Handing the map straight to x_Decrypt() keeps key files out of this test.
    CVornEncrypt::TKeyMap keys;
    keys[HexToBin(CVornEncrypt::x_GetBinKeyChecksum(key))] =
        CVornEncrypt::SEncryptionKeyInfo(key, eDiag_Trace, "", 0, '1');
    EXPECT_EQ("old value", CVornEncrypt::x_Decrypt(v1, keys));
}

TEST_F(Encrypt, KeyFilesAndDefaultKey)
{
    std::string line = CVornEncrypt::GenerateKey("seed");
    // 1 for the version, 32 for the checksum, 1 for the colon and 32 for the key.
    EXPECT_EQ(66u, line.size());
    // Changes one checksum digit to a value that surely differs from the old one, while the line
    // keeps its form.
    std::string bad_sum = line;
    bad_sum[5] = bad_sum[5] == 'A' ? 'B' : 'A';
    std::string other = CVornEncrypt::GenerateKey("other");
    std::string k1 = WriteFile("k1", "# comment\n\n" + bad_sum + "\n" + line + "\n");
    // The first line is good. The others fail in three ways: an unknown severity, a line without
    // the right layout, and a proper head followed by a key of only two digits.
    std::string k2 = WriteFile("k2", other + "/warning\n" + other + "/bogus\n"
                               + "2short:00\n" + line.substr(0, 34) + "00\n");

    // Has to exist before the files are read, since the errors are posted during the reload.
    vorn_test::CDiagCapture capture;
    // The double colon leaves an empty name in the list, which is skipped without a message.
    UseKeyFiles(k1 + "::" + k2);
    std::vector<std::string> texts;
    for (const auto& p : capture.Posted())
        texts.push_back(p.text);
    // Stops the test on a wrong count, as the texts are then read by index.
    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ("Invalid key checksum in " + k1 + ", line 3", texts[0]);
    EXPECT_EQ("Invalid key severity in " + k2 + ", line 2", texts[1]);
    EXPECT_EQ("Invalid encryption key format in " + k2 + ", line 3", texts[2]);
    EXPECT_EQ("Invalid key format in " + k2 + ", line 4", texts[3]);
    for (const auto& p : capture.Posted())
        EXPECT_EQ(eDiag_Error, p.severity);

    // the default key is the first valid one: that of "seed"
    std::string enc = CVornEncrypt::Encrypt("value");
    // Characters 1 to 32 hold the checksum in a key line as well as in an encrypted value, so
    // equal parts prove which key was used.
    EXPECT_EQ(line.substr(1, 32), enc.substr(1, 32));
    EXPECT_EQ("value", CVornEncrypt::Decrypt(enc));
    // The password "seed" yields the same key as the generated line, so a value made with it
    // decrypts through the key file.
    EXPECT_EQ("value", CVornEncrypt::Decrypt(CVornEncrypt::Encrypt("value", "seed")));
}

TEST_F(Encrypt, KeyUseIsReportedOnceWithoutTheKey)
{
    std::string main_key = CVornEncrypt::GenerateKey("main");
    std::string watched = CVornEncrypt::GenerateKey("watched");
    // The first key becomes the default one. The second asks for a warning when used; blanks
    // around the slash and the upper case W are accepted.
    std::string kf = WriteFile("kf", main_key + "\n" + watched + " / Warning\n");
    UseKeyFiles(kf);
    vorn_test::CDiagCapture capture(eDiag_Info);
    CVornEncrypt::Decrypt(CVornEncrypt::Encrypt("x"));   // the default key: silent
    EXPECT_TRUE(capture.Posted().empty());
    // Encrypted by password but decrypted without one: the key is found in the file by its
    // checksum, and that use is what gets reported.
    std::string v = CVornEncrypt::Encrypt("y", "watched");
    EXPECT_EQ("y", CVornEncrypt::Decrypt(v));
    EXPECT_EQ("y", CVornEncrypt::Decrypt(v));
    // Two decryptions, one message: a key is reported on its first use only.
    ASSERT_EQ(1u, capture.Posted().size());
    EXPECT_EQ(eDiag_Warning, capture.Posted()[0].severity);
    EXPECT_EQ("Decryption key accessed: checksum=" + watched.substr(1, 32)
              + ", location=" + kf + ":2", capture.Posted()[0].text);
    // From index 34 on the line is the secret key itself, which must not reach the log.
    EXPECT_EQ(std::string::npos, capture.Posted()[0].text.find(watched.substr(34)));
}

TEST_F(Encrypt, BadKeyLinesStopOrStaySilent)
{
    std::string secret_line = CVornEncrypt::GenerateKey("s");
    // Replaces the first two digits of the key and keeps the length, so the digits are the only
    // thing wrong.
    std::string bad_digits = secret_line.substr(0, 34) + "ZZ" + secret_line.substr(36);
    // a bad digit in a key: the message does not carry the key's digits
    std::string msg = s_EncryptError([&] {
        UseKeyFiles(WriteFile("hex", secret_line.substr(0, 34) + bad_digits.substr(34) + "\n"));
    }, CVornEncryptException::eBadFormat);
    // Index 40 is past the replaced digits, so this looks for the real remainder of the key in the
    // message.
    EXPECT_EQ(std::string::npos, msg.find(secret_line.substr(40)));
    EXPECT_NE(std::string::npos, msg.find("line 1"));

    std::string v3 = WriteFile("v3", "3" + secret_line.substr(1) + "\n");
    // Unlike a wrong checksum, which is posted and skipped, an unknown version in a key file ends
    // the reading with an exception.
    s_EncryptError([&] { UseKeyFiles(v3); }, CVornEncryptException::eBadVersion);
    // a later call tries again
    s_EncryptError([&] { CVornEncrypt::Encrypt("x"); }, CVornEncryptException::eBadVersion);

    // A file that does not exist is no error while reading; only the later use of a key fails.
    UseKeyFiles(Path("missing"));
    EXPECT_EQ("No encryption keys found.",
              s_EncryptError([] { CVornEncrypt::Encrypt("x"); },
                             CVornEncryptException::eMissingKey));
    // The value needs a valid form, or the format check would fail before the search for a key.
    EXPECT_EQ("No decryption keys found.",
              s_EncryptError([] { CVornEncrypt::Decrypt("2" + std::string(32, 'A') + ":00"); },
                             CVornEncryptException::eMissingKey));
}

TEST_F(Encrypt, HomeRelativeKeyFile)
{
    const char* old = getenv("HOME");
    // Copied, because the text behind the getenv() pointer may change once setenv() is called.
    std::string saved = old ? old : "";
    setenv("HOME", m_Dir.c_str(), 1);
    std::string line = CVornEncrypt::GenerateKey("home");
    WriteFile("k1", line + "\n");
    // No shell is involved, so $HOME is expanded while the key files are read.
    UseKeyFiles("$HOME/k1");
    std::string enc = CVornEncrypt::Encrypt("v");
    EXPECT_EQ(line.substr(1, 32), enc.substr(1, 32));
    // nothing set: the default file in the home directory
    WriteFile(".vorn_keys", CVornEncrypt::GenerateKey("dflt") + "\n");
    // The fallback file is only used when no list is set. Generating a key from the same password
    // gives the same line again, which is why its checksum can be compared.
    unsetenv("VORN_KEY_FILES");
    CVornEncrypt::Reload();
    EXPECT_EQ(CVornEncrypt::GenerateKey("dflt").substr(1, 32),
              CVornEncrypt::Encrypt("v").substr(1, 32));
    // A HOME that was not set before is removed again rather than left empty.
    if (old) setenv("HOME", saved.c_str(), 1); else unsetenv("HOME");
}

TEST_F(Encrypt, Domains)
{
    ASSERT_EQ(0, mkdir(Path("p1").c_str(), 0700));
    ASSERT_EQ(0, mkdir(Path("p2").c_str(), 0700));
    std::string ka = CVornEncrypt::GenerateKey("a"), kb = CVornEncrypt::GenerateKey("b");
    WriteFile("p1/.vorn_keys.a", ka + "\n");
    WriteFile("p2/.vorn_keys.b", kb + "\n");
    // The key file of a domain is .vorn_keys followed by a dot and the domain name. Each directory
    // in the list is searched, so a comes from p1 and b from p2.
    setenv("VORN_KEY_PATHS", (Path("p1") + ":" + Path("p2")).c_str(), 1);
    CVornEncrypt::Reload();

    std::string va = CVornEncrypt::EncryptForDomain("for a", "a");
    EXPECT_EQ("/a", va.substr(va.size() - 2));
    EXPECT_TRUE(CVornEncrypt::IsEncrypted(va));
    EXPECT_EQ("for a", CVornEncrypt::Decrypt(va));
    // The domain written in the value goes before the one passed as argument.
    EXPECT_EQ("for a", CVornEncrypt::DecryptForDomain(va, "b"));
    EXPECT_EQ("No encryption keys found for domain zz",
              s_EncryptError([] { CVornEncrypt::EncryptForDomain("x", "zz"); },
                             CVornEncryptException::eBadDomain));
    // Cutting off the two characters "/a" leaves the argument zz to decide.
    EXPECT_EQ("No decryption keys found for domain zz",
              s_EncryptError([&] { CVornEncrypt::DecryptForDomain(va.substr(0, va.size() - 2), "zz"); },
                             CVornEncryptException::eBadDomain));
}

TEST(EncryptSettings, NoSaltNoPasswordKeys)
{
    vorn_test::FreshProcessDeathTests();
    // The statement runs in a child process, so the salt stays set for the other tests.
    EXPECT_EXIT({
        unsetenv("VORN_KEY_PASSWORD_SALT");
        try {
            CVornEncrypt::Encrypt("x", "pw");
        } catch (const CVornEncryptException& e) {
            // Exit code 0 means the expected error, 2 another code or text, and 1 no exception at
            // all. _exit() ends the child without running exit handlers.
            _exit(e.GetErrCode() == CVornEncryptException::eBadPassword
                  && e.GetMsg().find("PASSWORD_SALT") != std::string::npos ? 0 : 2);
        }
        _exit(1);
    }, ::testing::ExitedWithCode(0), "");
}


class ResourceInfo : public CTempDirTest {};

TEST_F(ResourceInfo, AddSaveAndReadBack)
{
    // The file does not exist yet, which is fine for a new set of records.
    CVornResourceInfoFile file(Path("info"));
    // The fields are password, name, value and extra values, split at any run of blanks or tabs.
    // Each is URL-decoded after the split, so %20 can put a space into the password and %26 an
    // ampersand into a value.
    const CVornResourceInfo& r = file.AddResourceInfo(
        "pw%20x  res1\ttwo%20words  user=a%26b&role=admin");
    EXPECT_EQ("two words", r.GetValue());
    ASSERT_EQ(2u, r.GetExtraValues().size());
    EXPECT_EQ("a&b", r.GetExtraValues().find("user")->second);
    EXPECT_EQ("admin", r.GetExtraValues().find("role")->second);
    file.AddResourceInfo("pw res2 v2");
    file.SaveFile();

    std::string saved = ReadFile(Path("info"));
    CVornResourceInfoFile again(Path("info"));
    // The lookup takes the decoded password "pw x", not the text as written in the source line.
    const CVornResourceInfo& back = again.GetResourceInfo("res1", "pw x");
    EXPECT_EQ("two words", back.GetValue());
    // Extra values come out ordered by name, role before user, and encoded again.
    EXPECT_EQ("role=admin&user=a%26b", back.GetExtraValuesText());
    EXPECT_EQ("v2", again.GetResourceInfo("res2", "pw").GetValue());
    // nothing in the file reads in the clear
    EXPECT_EQ(std::string::npos, saved.find("res1"));
    EXPECT_EQ(std::string::npos, saved.find("words"));

    // untouched records are written back as read, in key order
    CVornResourceInfoFile third(Path("info"));
    // No record was looked up here, so the stored texts go out unchanged and the copy equals the
    // original byte for byte.
    third.SaveFile(Path("copy"));
    EXPECT_EQ(saved, ReadFile(Path("copy")));
    std::vector<std::string> lines;
    NStr::Split(saved, "\n", lines, NStr::fSplit_DropEmpty);
    ASSERT_EQ(2u, lines.size());
    EXPECT_LT(lines[0], lines[1]);
    // Each saved line is the record's key, a space and the encoded value; the parser test below
    // cuts it at that space.
    EXPECT_NE(std::string::npos, lines[0].find(' '));

    // wrong password or unknown name: the empty record
    const CVornResourceInfo& none = again.GetResourceInfo("res1", "wrong");
    // Compares addresses: a failed lookup returns the one shared empty record, so callers get a
    // valid reference and no exception.
    EXPECT_EQ(&CVornResourceInfo::GetEmptyResInfo(), &none);
    EXPECT_EQ("", none.GetName());
    EXPECT_EQ("", none.x_GetEncoded());

    // Deleting takes the name and the password together, as both are needed to find the record.
    again.DeleteResourceInfo("res1", "pw x");
    EXPECT_EQ("", again.GetResourceInfo("res1", "pw x").GetValue());
}

TEST_F(ResourceInfo, ParserErrorsAndFiles)
{
    CVornResourceInfoFile file(Path("none"));
    // Each source gets one field further than the one before, so each error belongs to a different
    // step of the parser.
    struct { const char* text; const char* msg; } cases[] = {
        { "   ", "Empty source string." },
        { "pw", "Missing resource name." },
        { "pw name", "Missing main resource value." },
        { "pw name v a=b extra", "Unrecognized data found after extra values: extra..." },
    };
    for (const auto& c : cases) {
        try {
            file.AddResourceInfo(c.text);
            ADD_FAILURE() << c.text;
        } catch (const CVornResourceInfoException& e) {
            EXPECT_EQ(CVornResourceInfoException::eParser, e.GetErrCode());
            EXPECT_EQ(c.msg, e.GetMsg());
        }
    }
    // the record keeps what was set before the extra field was refused
    EXPECT_EQ("v", file.GetResourceInfo("name", "pw").GetValue());

    // The empty line between the records is skipped, and a record without extra values is
    // complete.
    WriteFile("plain", "p1 n1 v1\n\np2 n2 v2 k=v\n");
    file.ParsePlainTextFile(Path("plain"));
    EXPECT_EQ("v", file.GetResourceInfo("n2", "p2").GetExtraValues().find("k")->second);
    // A missing source file is passed over without an exception.
    file.ParsePlainTextFile(Path("no-such-file"));

    // The directory does not exist, so this save fails at the open.
    EXPECT_THROW(file.SaveFile(Path("no/dir/x")), CVornResourceInfoException);
    // a write that fails after the open is no saved file either
    if (access("/dev/full", W_OK) == 0) {
        try {
            // On Linux this device can be opened but refuses the data for lack of space, so the
            // failure shows only if the result of the writing is checked.
            file.SaveFile("/dev/full");
            ADD_FAILURE() << "no exception";
        } catch (const CVornResourceInfoException& e) {
            EXPECT_EQ(CVornResourceInfoException::eFileSave, e.GetErrCode());
        }
    }

    // a stored text that is not hexadecimal, or does not decode
    std::string key = BinToHex(x_BlockTEA_Encode("", "", 64));
    CVornResourceInfoFile good(Path("g"));
    good.AddResourceInfo("pw nm val");
    good.SaveFile();
    std::string line = ReadFile(Path("g"));
    // The part before the space is the key under which "nm" with password "pw" is found. Keeping
    // it lets the lookup reach the damaged values written below.
    std::string rec_key = line.substr(0, line.find(' '));
    WriteFile("bad", rec_key + " ZZ\n");
    EXPECT_THROW(CVornResourceInfoFile(Path("bad")).GetResourceInfo("nm", "pw"),
                 CVornEncryptException);
    // 128 valid digits make 64 bytes, so this passes the hexadecimal step that stopped "ZZ" and
    // fails in the decoding, with the other exception type.
    WriteFile("bad2", rec_key + " " + std::string(128, 'A') + "\n");
    EXPECT_THROW(CVornResourceInfoFile(Path("bad2")).GetResourceInfo("nm", "pw"),
                 CVornResourceInfoException);
    EXPECT_EQ("/etc/vorn/.info", CVornResourceInfoFile::GetDefaultFileName());
}

TEST(EncryptedRegistry, ValuesDecryptOrFailClearly)
{
    CMemoryRegistry reg;
    const std::string secret = CVornEncrypt::Encrypt("s3cret", "pw");
    reg.Set("db", "pass", secret);
    reg.Set("db", "plain", "visible");

    // The blanks around the section name are trimmed before the lookup.
    EXPECT_EQ(reg.GetEncryptedString(" db ", "pass", 0, "pw"), "s3cret");
    EXPECT_EQ(reg.GetEncryptedString("db", "missing"), "");   // empty: no error
    // The flag lets an unencrypted value through; the first case below asks for the same entry
    // without it and gets an error.
    EXPECT_EQ(reg.GetEncryptedString("db", "plain", IRegistry::fPlainValueAllowed),
              "visible");

    // The messages name the section and the entry but not the stored value, so a secret does not
    // leak through an error text.
    struct { const char* name; const char* password; int code; const char* text; } cases[] = {
        { "plain", "",   CRegistryException::eUnencrypted,
          "Configuration value for [db] plain should have been encrypted but wasn't." },
        { "pass",  "no", CRegistryException::eDecryptionFailed,
          "Decryption failed for configuration value [db] pass." },
    };
    for (const auto& c : cases) {
        try {
            reg.GetEncryptedString("db", c.name, 0, c.password);
            ADD_FAILURE() << c.name << ": no exception";
        }
        catch (CRegistryException& e) {
            EXPECT_EQ(e.GetErrCode(), c.code) << c.name;
            EXPECT_EQ(e.GetMsg(), c.text) << c.name;
            if (c.code == CRegistryException::eDecryptionFailed) {
                // The registry error wraps the one thrown by the decryption, which stays reachable
                // as its predecessor and tells the actual cause.
                EXPECT_NE(e.GetPredecessor(), nullptr) << c.name;
            }
        }
    }
}
