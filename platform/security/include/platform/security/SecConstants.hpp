/*
 * Supplies the fixed vocabulary that callers and the keychain share: status numbers to return, and
 * short texts that serve as keys or values in query and item dictionaries. One dictionary can mix
 * item attributes, the secret itself and instructions for the call, because the three groups use
 * texts that cannot collide. Everything is an inline compile-time constant, so several source
 * files can include the header without duplicate definitions, and each view refers to a string
 * literal that lives as long as the program.
 */
#pragma once
// Keys, item classes, accessibility values and status codes of the keychain
// interface. The texts are the platform's own attribute-key texts, so stored
// attribute dictionaries read the same as on the device.
#include <cstdint>
#include <string_view>

namespace platform::security {

using OSStatus = std::int32_t;

// Zero is the one success value and every failure is negative, so `if (status)` is true on
// failure. OSStatus and CCCryptorStatus alias the same integer type, so the compiler accepts a
// mix-up: a bad parameter is -50 here but -4300 there.
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecUnimplemented = -4;
inline constexpr OSStatus errSecIO = -36;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecAllocate = -108;
inline constexpr OSStatus errSecNotAvailable = -25291;
inline constexpr OSStatus errSecAuthFailed = -25293;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;
inline constexpr OSStatus errSecDecode = -26275;
inline constexpr OSStatus errSecMissingEntitlement = -34018;

// Item class key and classes.
inline constexpr std::string_view kSecClass = "class";
// The class texts are values stored under kSecClass, not keys: a generic password carries "class"
// = "genp".
inline constexpr std::string_view kSecClassGenericPassword = "genp";
inline constexpr std::string_view kSecClassInternetPassword = "inet";
inline constexpr std::string_view kSecClassCertificate = "cert";
inline constexpr std::string_view kSecClassKey = "keys";
inline constexpr std::string_view kSecClassIdentity = "idnt";

// Attributes.
inline constexpr std::string_view kSecAttrService = "svce";
// Items are stored with these texts as their keys, so changing one would leave the attribute in
// existing items under a name that lookups no longer use.
inline constexpr std::string_view kSecAttrAccount = "acct";
inline constexpr std::string_view kSecAttrLabel = "labl";
inline constexpr std::string_view kSecAttrDescription = "desc";
inline constexpr std::string_view kSecAttrComment = "icmt";
inline constexpr std::string_view kSecAttrGeneric = "gena";
inline constexpr std::string_view kSecAttrAccessGroup = "agrp";
inline constexpr std::string_view kSecAttrAccessible = "pdmn";
inline constexpr std::string_view kSecAttrAccessControl = "accc";
inline constexpr std::string_view kSecAttrSynchronizable = "sync";
inline constexpr std::string_view kSecAttrCreationDate = "cdat";
inline constexpr std::string_view kSecAttrModificationDate = "mdat";
inline constexpr std::string_view kSecAttrServer = "srvr";
inline constexpr std::string_view kSecAttrSecurityDomain = "sdmn";
inline constexpr std::string_view kSecAttrProtocol = "ptcl";
inline constexpr std::string_view kSecAttrAuthenticationType = "atyp";
inline constexpr std::string_view kSecAttrPort = "port";
inline constexpr std::string_view kSecAttrPath = "path";
inline constexpr std::string_view kSecAttrCertificateType = "ctyp";
inline constexpr std::string_view kSecAttrIssuer = "issr";
inline constexpr std::string_view kSecAttrSerialNumber = "slnr";
inline constexpr std::string_view kSecAttrKeyClass = "kcls";
// Distinct from kSecAttrLabel ("labl"), so one item can hold both labels.
inline constexpr std::string_view kSecAttrApplicationLabel = "klbl";
inline constexpr std::string_view kSecAttrApplicationTag = "atag";
inline constexpr std::string_view kSecAttrKeyType = "type";
inline constexpr std::string_view kSecAttrKeySizeInBits = "bsiz";
inline constexpr std::string_view kSecAttrEffectiveKeySize = "esiz";

// Accessibility values.
inline constexpr std::string_view kSecAttrAccessibleWhenUnlocked = "ak";
inline constexpr std::string_view kSecAttrAccessibleAfterFirstUnlock = "ck";
// The device-bound variants add a "u" to the base text: "ak" becomes "aku" and "ck" becomes "cku".
// Compare whole texts, since a prefix test for "ak" would also accept "aku" and "akpu".
inline constexpr std::string_view kSecAttrAccessibleWhenUnlockedThisDeviceOnly = "aku";
inline constexpr std::string_view kSecAttrAccessibleAfterFirstUnlockThisDeviceOnly = "cku";
inline constexpr std::string_view kSecAttrAccessibleWhenPasscodeSetThisDeviceOnly = "akpu";

// Values, return types and match limits.
inline constexpr std::string_view kSecValueData = "v_Data";
// The prefixes v_, r_ and m_ keep these entries apart from the attribute texts, none of which
// contains an underscore.
inline constexpr std::string_view kSecValuePersistentRef = "v_PersistentRef";
inline constexpr std::string_view kSecReturnData = "r_Data";
inline constexpr std::string_view kSecReturnAttributes = "r_Attributes";
inline constexpr std::string_view kSecReturnPersistentRef = "r_PersistentRef";
inline constexpr std::string_view kSecReturnRef = "r_Ref";
inline constexpr std::string_view kSecMatchLimit = "m_Limit";
// A value for the kSecMatchLimit key, not a key of its own, despite sharing the m_ prefix.
inline constexpr std::string_view kSecMatchLimitOne = "m_LimitOne";
inline constexpr std::string_view kSecMatchLimitAll = "m_LimitAll";

}  // namespace platform::security
