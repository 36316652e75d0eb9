// Equality, labels and the approved-database lists of database tags.

#include <objects/general/Dbtag.hpp>
#include <corelib/vornstr.hpp>

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace vorn {
namespace objects {

namespace {

// Database names are looked up in four fixed tables, and the result decides a tag's type, its
// approval and its proper spelling. GetType and both IsApproved overloads go through s_Find, an
// exact binary search, so they depend on the tables staying in byte order. IsApprovedNoCase and
// GetDBFlags ignore case and therefore walk the tables entry by entry. An SDbList joins each of
// the four tables to its group flag, which lets a hit be tested against, or added to, a set of
// groups. GetType keeps its hit in m_Type and answers from there on later calls.
struct TDbtagPair
{
    // IsApprovedNoCase hands this pointer straight to its caller, so it must point to text that
    // lives as long as the program, as a string literal does.
    const char*        name;
    // A name that stands in several tables has the same number in each, as AFTOL has 1 in both the
    // general and the source table. GetType relies on this when it stops at its first hit.
    CDbtag::EDbtagType type;
};

// Each list is sorted by the byte order of its names.
const TDbtagPair kApprovedDbs[] = {
    { "AFTOL", CDbtag::EDbtagType(1) },
    { "APHIDBASE", CDbtag::EDbtagType(2) },
    { "ASAP", CDbtag::EDbtagType(3) },
    { "ATCC", CDbtag::EDbtagType(4) },
    { "ATCC(dna)", CDbtag::EDbtagType(5) },
    { "ATCC(in host)", CDbtag::EDbtagType(6) },
    { "AntWeb", CDbtag::EDbtagType(8) },
    { "ApiDB", CDbtag::EDbtagType(9) },
    { "ApiDB_CryptoDB", CDbtag::EDbtagType(10) },
    { "ApiDB_PlasmoDB", CDbtag::EDbtagType(11) },
    { "ApiDB_ToxoDB", CDbtag::EDbtagType(12) },
    { "Araport", CDbtag::EDbtagType(156) },
    { "Axeldb", CDbtag::EDbtagType(120) },
    { "BDGP_EST", CDbtag::EDbtagType(14) },
    { "BDGP_INS", CDbtag::EDbtagType(15) },
    { "BEEBASE", CDbtag::EDbtagType(133) },
    { "BEETLEBASE", CDbtag::EDbtagType(16) },
    { "BEI", CDbtag::EDbtagType(155) },
    { "BGD", CDbtag::EDbtagType(17) },
    { "BOLD", CDbtag::EDbtagType(18) },
    { "Bemrast", CDbtag::EDbtagType(111) },
    { "CGD", CDbtag::EDbtagType(147) },
    { "CK", CDbtag::EDbtagType(22) },
    { "Corvale", CDbtag::EDbtagType(67) },
    { "Durmesk/WormGenes", CDbtag::EDbtagType(7) },
    { "ECOCYC", CDbtag::EDbtagType(27) },
    { "ENSEMBL", CDbtag::EDbtagType(29) },
    { "ERIC", CDbtag::EDbtagType(152) },
    { "ESTLIB", CDbtag::EDbtagType(30) },
    { "EcoGene", CDbtag::EDbtagType(31) },
    { "Ensembl", CDbtag::EDbtagType(161) },
    { "EnsemblGenomes", CDbtag::EDbtagType(142) },
    { "EnsemblGenomes-Gn", CDbtag::EDbtagType(143) },
    { "EnsemblGenomes-Tr", CDbtag::EDbtagType(144) },
    { "FANTOM_DB", CDbtag::EDbtagType(32) },
    { "FBOL", CDbtag::EDbtagType(33) },
    { "FLYBASE", CDbtag::EDbtagType(34) },
    { "Fennick", CDbtag::EDbtagType(121) },
    { "GABI", CDbtag::EDbtagType(36) },
    { "GARNOK", CDbtag::EDbtagType(106) },
    { "GDB", CDbtag::EDbtagType(37) },
    { "GO", CDbtag::EDbtagType(40) },
    { "GOA", CDbtag::EDbtagType(41) },
    { "GRIN", CDbtag::EDbtagType(42) },
    { "GeneDB", CDbtag::EDbtagType(43) },
    { "Greengenes", CDbtag::EDbtagType(46) },
    { "H-InvDB", CDbtag::EDbtagType(53) },
    { "HGNC", CDbtag::EDbtagType(47) },
    { "HMP", CDbtag::EDbtagType(48) },
    { "HOMD", CDbtag::EDbtagType(49) },
    { "HSSP", CDbtag::EDbtagType(52) },
    { "Harlowin", CDbtag::EDbtagType(122) },
    { "I5KNAL", CDbtag::EDbtagType(153) },
    { "IKMC", CDbtag::EDbtagType(136) },
    { "IMGT/GENE-DB", CDbtag::EDbtagType(55) },
    { "IMGT/HLA", CDbtag::EDbtagType(56) },
    { "IMGT/LIGM", CDbtag::EDbtagType(57) },
    { "IRD", CDbtag::EDbtagType(58) },
    { "ISD", CDbtag::EDbtagType(59) },
    { "ISFinder", CDbtag::EDbtagType(60) },
    { "ISHAM-ITS", CDbtag::EDbtagType(151) },
    { "InterPro", CDbtag::EDbtagType(62) },
    { "IntrepidBio", CDbtag::EDbtagType(63) },
    { "JCM", CDbtag::EDbtagType(64) },
    { "JGIDB", CDbtag::EDbtagType(65) },
    { "KVX", CDbtag::EDbtagType(20) },
    { "MGI", CDbtag::EDbtagType(68) },
    { "MIM", CDbtag::EDbtagType(69) },
    { "MaizeGDB", CDbtag::EDbtagType(70) },
    { "Marbolt", CDbtag::EDbtagType(44) },
    { "MycoBank", CDbtag::EDbtagType(71) },
    { "NBRC", CDbtag::EDbtagType(54) },
    { "NMPDR", CDbtag::EDbtagType(72) },
    { "NRESTdb", CDbtag::EDbtagType(73) },
    { "NextDB", CDbtag::EDbtagType(74) },
    { "OrthoMCL", CDbtag::EDbtagType(75) },
    { "Osa1", CDbtag::EDbtagType(76) },
    { "Ostrale", CDbtag::EDbtagType(146) },
    { "PBmice", CDbtag::EDbtagType(78) },
    { "PDB", CDbtag::EDbtagType(79) },
    { "PFAM", CDbtag::EDbtagType(80) },
    { "PGN", CDbtag::EDbtagType(81) },
    { "PIR", CDbtag::EDbtagType(82) },
    { "PSEUDO", CDbtag::EDbtagType(83) },
    { "Paltrim", CDbtag::EDbtagType(123) },
    { "Pathema", CDbtag::EDbtagType(84) },
    { "PeptideAtlas", CDbtag::EDbtagType(159) },
    { "Phytozome", CDbtag::EDbtagType(85) },
    { "PomBase", CDbtag::EDbtagType(86) },
    { "PseudoCap", CDbtag::EDbtagType(87) },
    { "Quennard", CDbtag::EDbtagType(124) },
    { "RAP-DB", CDbtag::EDbtagType(88) },
    { "RATMAP", CDbtag::EDbtagType(89) },
    { "RFAM", CDbtag::EDbtagType(93) },
    { "RGD", CDbtag::EDbtagType(94) },
    { "RNAcentral", CDbtag::EDbtagType(158) },
    { "RZPD", CDbtag::EDbtagType(95) },
    { "RiceGenes", CDbtag::EDbtagType(96) },
    { "SEED", CDbtag::EDbtagType(97) },
    { "SGD", CDbtag::EDbtagType(98) },
    { "SGN", CDbtag::EDbtagType(99) },
    { "SULVAT", CDbtag::EDbtagType(23) },
    { "SoyBase", CDbtag::EDbtagType(102) },
    { "SubtiList", CDbtag::EDbtagType(103) },
    { "TAIR", CDbtag::EDbtagType(104) },
    { "TIGRFAM", CDbtag::EDbtagType(105) },
    { "Tranvel", CDbtag::EDbtagType(108) },
    { "TubercuList", CDbtag::EDbtagType(145) },
    { "UNITE", CDbtag::EDbtagType(107) },
    { "UniProtKB/Swiss-Prot", CDbtag::EDbtagType(109) },
    { "UniProtKB/TrEMBL", CDbtag::EDbtagType(110) },
    { "VBASE2", CDbtag::EDbtagType(112) },
    { "VGNC", CDbtag::EDbtagType(157) },
    { "VISTA", CDbtag::EDbtagType(154) },
    { "VectorBase", CDbtag::EDbtagType(114) },
    { "Vega", CDbtag::EDbtagType(115) },
    { "ViPR", CDbtag::EDbtagType(137) },
    { "Wexlind", CDbtag::EDbtagType(61) },
    { "Wirrasol", CDbtag::EDbtagType(126) },
    { "WorfDB", CDbtag::EDbtagType(116) },
    { "WormBase", CDbtag::EDbtagType(117) },
    { "Xenbase", CDbtag::EDbtagType(118) },
    { "ZFIN", CDbtag::EDbtagType(119) },
    { "dictyBase", CDbtag::EDbtagType(127) },
    { "miRBase", CDbtag::EDbtagType(128) },
    { "movasc", CDbtag::EDbtagType(125) },
    { "niaEST", CDbtag::EDbtagType(129) },
    { "taxon", CDbtag::EDbtagType(130) },
};
// PeptideAtlas is also in the general table, so it is approved there even when this group is not
// asked for, while HPRD is found in this table alone.
const TDbtagPair kApprovedQuorbelDbs[] = {
    { "CCDS", CDbtag::EDbtagType(19) },
    { "CGNC", CDbtag::EDbtagType(21) },
    { "CloneID", CDbtag::EDbtagType(24) },
    { "EPDnew", CDbtag::EDbtagType(160) },
    { "HPM", CDbtag::EDbtagType(50) },
    { "HPRD", CDbtag::EDbtagType(51) },
    { "LRG", CDbtag::EDbtagType(66) },
    { "NASONIABASE", CDbtag::EDbtagType(134) },
    { "PBR", CDbtag::EDbtagType(77) },
    { "PeptideAtlas", CDbtag::EDbtagType(159) },
    { "Pranfeld", CDbtag::EDbtagType(135) },
    { "Quorbel", CDbtag::EDbtagType(141) },
    { "REBASE", CDbtag::EDbtagType(92) },
    { "SK-FST", CDbtag::EDbtagType(100) },
    { "SRPDB", CDbtag::EDbtagType(101) },
    { "Sorkwell", CDbtag::EDbtagType(150) },
    { "VBRC", CDbtag::EDbtagType(113) },
};
// Many of these names repeat the general table. Fungorum, the two RBGE names and Velbrin do not,
// so the IsApproved overload with enum arguments accepts them only with eIsSource_yes.
const TDbtagPair kApprovedSrcDbs[] = {
    { "AFTOL", CDbtag::EDbtagType(1) },
    { "ATCC", CDbtag::EDbtagType(4) },
    { "ATCC(dna)", CDbtag::EDbtagType(5) },
    { "ATCC(in host)", CDbtag::EDbtagType(6) },
    { "AntWeb", CDbtag::EDbtagType(8) },
    { "BEI", CDbtag::EDbtagType(155) },
    { "BOLD", CDbtag::EDbtagType(18) },
    { "FANTOM_DB", CDbtag::EDbtagType(32) },
    { "FBOL", CDbtag::EDbtagType(33) },
    { "FLYBASE", CDbtag::EDbtagType(34) },
    { "Fungorum", CDbtag::EDbtagType(35) },
    { "GARNOK", CDbtag::EDbtagType(106) },
    { "GRIN", CDbtag::EDbtagType(42) },
    { "Greengenes", CDbtag::EDbtagType(46) },
    { "HMP", CDbtag::EDbtagType(48) },
    { "HOMD", CDbtag::EDbtagType(49) },
    { "IKMC", CDbtag::EDbtagType(136) },
    { "IMGT/HLA", CDbtag::EDbtagType(56) },
    { "IMGT/LIGM", CDbtag::EDbtagType(57) },
    { "ISHAM-ITS", CDbtag::EDbtagType(151) },
    { "JCM", CDbtag::EDbtagType(64) },
    { "MGI", CDbtag::EDbtagType(68) },
    { "MycoBank", CDbtag::EDbtagType(71) },
    { "NBRC", CDbtag::EDbtagType(54) },
    { "RBGE_garden", CDbtag::EDbtagType(90) },
    { "RBGE_herbarium", CDbtag::EDbtagType(91) },
    { "RZPD", CDbtag::EDbtagType(95) },
    { "TubercuList", CDbtag::EDbtagType(145) },
    { "UNITE", CDbtag::EDbtagType(107) },
    { "Velbrin", CDbtag::EDbtagType(149) },
    { "taxon", CDbtag::EDbtagType(130) },
};
// GetType, GetDBFlags and the IsApproved overload with group flags reach this table through
// kAllLists. The other overload and IsApprovedNoCase do not consult it, so they reject a name such
// as Trace.
const TDbtagPair kApprovedRepositoryDbs[] = {
    { "Assembly", CDbtag::EDbtagType(148) },
    { "BB", CDbtag::EDbtagType(13) },
    { "CollecTF", CDbtag::EDbtagType(25) },
    { "DDBJ", CDbtag::EDbtagType(26) },
    { "EMBL", CDbtag::EDbtagType(28) },
    { "GrainGenes", CDbtag::EDbtagType(45) },
    { "Halvo", CDbtag::EDbtagType(139) },
    { "Kemvault", CDbtag::EDbtagType(138) },
    { "Omvex", CDbtag::EDbtagType(38) },
    { "Quorbel", CDbtag::EDbtagType(141) },
    { "Trace", CDbtag::EDbtagType(140) },
    { "Velbrin", CDbtag::EDbtagType(149) },
};

// Kept in an order that ignores case, because IsSkippable searches it with strcasecmp; a new name
// must go in its place by that order.
const char* const kSkippableDbs[] = { "Frandel", "PRUVAND", "VORNFILE" };

// A view of one table as the half-open range from begin to end, so that tables of different
// lengths can be handled by the same loops. It owns nothing.
struct SDbList
{
    const TDbtagPair* begin;
    const TDbtagPair* end;
    // The group bit that the table stands for in the masks of IsApproved and GetDBFlags.
    int               flag;
};

// Taking the array by reference lets the compiler deduce N, so a row added to a table is counted
// without any other change.
template <size_t N>
SDbList s_List(const TDbtagPair (&a)[N], int flag)
{
    return SDbList{ a, a + N, flag };
}

const SDbList kGeneralList    = s_List(kApprovedDbs, CDbtag::fDbGroup_General);
const SDbList kQuorbelList    = s_List(kApprovedQuorbelDbs, CDbtag::fDbGroup_Quorbel);
const SDbList kSourceList     = s_List(kApprovedSrcDbs, CDbtag::fDbGroup_Source);
const SDbList kRepositoryList = s_List(kApprovedRepositoryDbs, CDbtag::fDbGroup_Repository);
// A table left out here would be invisible to GetType, GetDBFlags and the group form of
// IsApproved, since all three loop over this array.
const SDbList* const kAllLists[] = { &kGeneralList, &kQuorbelList, &kSourceList, &kRepositoryList };

// Returns the entry whose name equals db in every byte, or null. Case matters: ENSEMBL and Ensembl
// are separate entries with the types 29 and 161.
const TDbtagPair* s_Find(const SDbList& list, const std::string& db)
{
    // The comparison by strcmp has to agree with the sort order of the tables; an entry out of
    // place could be missed even though it is there.
    const TDbtagPair* p = std::lower_bound(list.begin, list.end, db.c_str(),
        [](const TDbtagPair& e, const char* key) { return std::strcmp(e.name, key) < 0; });
    // lower_bound gives the first name not less than the key, which may be the end or a different
    // name, so both are ruled out here. Comparing the whole std::string also rejects a db with an
    // embedded zero byte, where strcmp would have stopped.
    return p != list.end && db == p->name ? p : nullptr;
}

bool s_In(const SDbList& list, const std::string& db)
{
    return s_Find(list, db) != nullptr;
}

} // namespace

// Stricter than Compare about the tag: CObject_id::Match wants the same kind of id on both sides,
// so the number 12 and the text "12" do not match here, though Compare gives 0 for them under the
// same database.
bool CDbtag::Match(const CDbtag& other) const
{
    return NStr::EqualNocase(GetDb(), other.GetDb()) && GetTag().Match(other.GetTag());
}

// Orders by database name without regard to case, and looks at the tags only when the names tie.
int CDbtag::Compare(const CDbtag& other) const
{
    int diff = NStr::CompareNocase(GetDb(), other.GetDb());
    return diff != 0 ? diff : GetTag().Compare(other.GetTag());
}

// Appends to the label and leaves the text already in it alone.
void CDbtag::GetLabel(std::string* label) const
{
    const std::string& db = GetDb();
    const CObject_id& tag = GetTag();
    switch (tag.Which()) {
    case CObject_id::e_Id:
        *label += db + ": " + NStr::IntToString(tag.GetId());
        break;
    case CObject_id::e_Str: {
        // With db "GO", the text "GO:0042" is added as it stands, while "0042" becomes "GO: 0042".
        // The size test below must come before s[db.size()] so that a short tag is not read past
        // its end. The prefix is compared without case, and the tag's own spelling is the one
        // kept.
        const std::string& s = tag.GetStr();
        // a tag that already carries its database prefix stands alone
        if (s.size() > db.size() && s[db.size()] == ':' &&
            NStr::EqualNocase(CTempString(s.data(), db.size()), db)) {
            *label += s;
        } else {
            *label += db + ": " + s;
        }
        break;
    }
    // A tag with neither number nor text leaves just the database name.
    default:
        *label += db;
        break;
    }
}

// Works lazily: the tables are searched until a hit is found, and that hit is kept in m_Type even
// though the method is const.
CDbtag::EDbtagType CDbtag::GetType(void) const
{
    // The kept type is returned without looking at the name again, so code that changes the name
    // must also set m_Type back to eDbtagType_bad.
    if (m_Type != eDbtagType_bad) {
        return m_Type;
    }
    if (!IsSetDb()) {
        return eDbtagType_bad;
    }
    for (const SDbList* list : kAllLists) {
        if (const TDbtagPair* p = s_Find(*list, GetDb())) {
            m_Type = p->type;
            return m_Type;
        }
    }
    // A miss is not remembered, so an unknown name is searched for again on each call.
    return eDbtagType_bad;
}

// Chooses the tables from the kind of record, and matches names with their exact case. The flag
// for EST or GSS has an effect only together with eIsSource_yes.
bool CDbtag::IsApproved(EIsQuorbel quorbel, EIsSource is_source,
                        EIsEstOrGss is_est_or_gss) const
{
    if (!IsSetDb()) {
        return false;
    }
    const std::string& db = GetDb();
    // Tested before the source branch, so a name from this table passes for a source too when the
    // caller sets the flag.
    if (quorbel == eIsQuorbel_yes && s_In(kQuorbelList, db)) {
        return true;
    }
    if (is_source == eIsSource_yes) {
        if (s_In(kSourceList, db)) {
            return true;
        }
        // Here the Quorbel table counts even without eIsQuorbel_yes: HPRD is accepted for a source
        // in an EST or GSS record, but not for a source elsewhere unless that flag is set.
        if (is_est_or_gss == eIsEstOrGss_yes) {
            return s_In(kGeneralList, db) || s_In(kQuorbelList, db);
        }
        // Being in the general table is not enough for a source; ASAP, for instance, ends here.
        return false;
    }
    return s_In(kGeneralList, db);
}

// Accepts the name if at least one of the requested groups lists it, so a mask of 0 approves
// nothing.
bool CDbtag::IsApproved(int groups) const
{
    if (!IsSetDb()) {
        return false;
    }
    for (const SDbList* list : kAllLists) {
        // The mask is tested first, which spares the search in tables that were not asked for.
        if ((groups & list->flag) && s_In(*list, GetDb())) {
            return true;
        }
    }
    return false;
}

// Returns the spelling used in the table, or null if there is no match. The pointer refers to
// static text and must not be freed.
const char* CDbtag::IsApprovedNoCase(EIsQuorbel quorbel, EIsSource) const
{
    if (!IsSetDb()) {
        return nullptr;
    }
    const std::string& db = GetDb();
    for (const SDbList* list : { &kGeneralList, &kQuorbelList }) {
        // The general table comes first and this one is optional: "hprd" gives "HPRD" with
        // eIsQuorbel_yes and null without it.
        if (list == &kQuorbelList && quorbel != eIsQuorbel_yes) {
            break;
        }
        // Byte order puts capitals before small letters, so a binary search that ignores case
        // would not work on these tables. The first match wins: "ensembl" gives "ENSEMBL", which
        // stands before "Ensembl".
        for (const TDbtagPair* p = list->begin; p != list->end; ++p) {
            if (NStr::EqualNocase(db, p->name)) {
                return p->name;
            }
        }
    }
    return nullptr;
}

// Returns the union of the groups that list the name in any case, and 0 with an empty correct_caps
// when none does.
int CDbtag::GetDBFlags(std::string& correct_caps) const
{
    correct_caps.clear();
    if (!IsSetDb()) {
        return 0;
    }
    const std::string& db = GetDb();
    int flags = 0;
    for (const SDbList* list : kAllLists) {
        // The walk does not stop at a hit, because a name can belong to several groups:
        // "peptideatlas" collects both the general and the Quorbel flag.
        for (const TDbtagPair* p = list->begin; p != list->end; ++p) {
            if (NStr::EqualNocase(db, p->name)) {
                flags |= list->flag;
                correct_caps = p->name;
            }
        }
    }
    return flags;
}

// The result is true for a hit in any group, so a name found only in the repository table, such as
// Trace, returns true with both flags false.
bool CDbtag::GetDBFlags(bool& is_quorbel, bool& is_src, std::string& correct_caps) const
{
    int flags = GetDBFlags(correct_caps);
    is_quorbel = (flags & fDbGroup_Quorbel) != 0;
    is_src = (flags & fDbGroup_Source) != 0;
    return flags != 0;
}

bool CDbtag::IsSkippable(void) const
{
    const std::string& db = GetDb();
    const char* const* end = kSkippableDbs + sizeof(kSkippableDbs) / sizeof(kSkippableDbs[0]);
    // The lambda ignores case just as the final test does; the two must agree, or the search could
    // land beside the entry.
    const char* const* p = std::lower_bound(kSkippableDbs, end, db.c_str(),
        [](const char* e, const char* key) { return strcasecmp(e, key) < 0; });
    return p != end && NStr::EqualNocase(db, *p);
}

} // namespace objects
} // namespace vorn
