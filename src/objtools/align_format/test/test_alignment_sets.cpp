// Pruning, limiting, extracting, filtering and regrouping alignment sets.

#include "format_fixtures.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// One HSP per letter: a capital names its subject, "D" a disc alignment,
// a digit after a letter starts a new query ("P1" query q1).  Scores:
// e-value and identities of a 10-column alignment.
CRef<CSeq_align> Hsp(const std::string& subject, const std::string& query = "q",
                     double evalue = 1e-5, int num_ident = 10)
{
    std::ostringstream text;
    text << "Seq-align ::= { type partial, dim 2, score { { id str \"e_value\", value real { "
         << int(evalue * 1e6) << ", 10, -6 } }, { id str \"num_ident\", value int " << num_ident
         << " } }, segs denseg { dim 2, numseg 1, ids { local str \"" << query
         << "\", local str \"" << subject << "\" }, starts { 0, 0 }, lens { 10 } } }";
    return ReadAsn<CSeq_align>(text.str());
}

CRef<CSeq_align> Disc(void)
{
    CRef<CSeq_align> disc(new CSeq_align);
    disc->SetType(CSeq_align::eType_disc);
    disc->SetSegs().SetDisc().Set().push_back(Hsp("M1"));
    disc->SetSegs().SetDisc().Set().push_back(Hsp("M2"));
    return disc;
}

// "P P Q" -> a set of those subjects; "D" a disc alignment; "a:P" query a.
CRef<CSeq_align_set> Set(const std::string& names)
{
    CRef<CSeq_align_set> set(new CSeq_align_set);
    set->Set();
    std::istringstream in(names);
    std::string name;
    while (in >> name) {
        if (name == "D") {
            set->Set().push_back(Disc());
        } else if (name.find(':') != std::string::npos) {
            set->Set().push_back(Hsp(name.substr(name.find(':') + 1), name.substr(0, name.find(':'))));
        } else {
            set->Set().push_back(Hsp(name));
        }
    }
    return set;
}

// The subjects of a set, "D" for a disc alignment.
std::string Names(const CSeq_align_set& set)
{
    std::string out;
    if (set.IsSet()) {
        for (const auto& aln : set.Get()) {
            out += out.empty() ? "" : " ";
            if (aln->GetSegs().IsDisc()) {
                out += "D";
            } else {
                out += aln->GetSeq_id(1).GetSeqIdString();
            }
        }
    }
    return out;
}

}

TEST(AlignmentSets, PruningAndCounting)
{
    struct SCase { const char* source; unsigned num; const char* pruned; const char* all;
                   int subjects; };
    const SCase cases[] = {
        {"P P Q P R", 2, "P P Q", "P P Q", 2},
        {"D P P", 1, "D", "D", 2},
        {"P D P Q", 1, "P D", "P D P", 1},
        {"P Q R", 5, "P Q R", "P Q R", 3},
        {"P D P", 2, "P D P", "P D P", 2},
        {"P Q D", 2, "P Q D", "P Q D", 2},
        {"P Q D", 1, "P", "P", 1},
        {"D P", 0, "D", "", 2},
        {"", 3, "", "", 0},
    };
    for (const SCase& c : cases) {
        CRef<CSeq_align_set> source = Set(c.source);
        CSeq_align_set pruned, all;
        U::PruneSeqalign(*source, pruned, c.num);
        U::PruneSeqalignAll(*source, all, c.num);
        EXPECT_EQ(Names(pruned), c.pruned) << c.source << " / " << c.num;
        EXPECT_EQ(Names(all), c.all) << c.source << " / " << c.num;
        EXPECT_EQ(U::GetSubjectsNumber(*source, c.num), c.subjects) << c.source << " / " << c.num;
    }
}

TEST(AlignmentSets, LimitsAndQueries)
{
    CRef<CSeq_align_set> one = Set("P P Q Q R");
    EXPECT_EQ(Names(*U::LimitSeqalignByHsps(*one, 2, 100)), "P P Q");
    EXPECT_EQ(Names(*U::LimitSeqalignByHsps(*one, 0, 100)), "");
    EXPECT_EQ(Names(*U::LimitSeqalignByHsps(*one, 2, 0)), "");
    // The HSP budget is tested only where a new query begins.
    CRef<CSeq_align_set> two = Set("a:P a:Q b:R b:S");
    EXPECT_EQ(Names(*U::LimitSeqalignByHsps(*two, 5, 1)), "P Q");

    EXPECT_EQ(U::ExtractQuerySeqAlign(two, 0), two);
    EXPECT_EQ(Names(*U::ExtractQuerySeqAlign(two, 2)), "R S");
    EXPECT_FALSE(U::ExtractQuerySeqAlign(two, 3));
    EXPECT_FALSE(U::ExtractQuerySeqAlign(two, -1));
}

TEST(AlignmentSets, Filters)
{
    CRef<CSeq_align_set> set(new CSeq_align_set);
    set->Set().push_back(Hsp("A", "q", 1e-5, 10));   // 100%
    set->Set().push_back(Hsp("B", "q", 1e-3, 5));    // 50%
    set->Set().push_back(Hsp("C", "q", 1e-1, 0));    // no identities
    EXPECT_EQ(Names(*U::FilterSeqalignByEval(*set, 5e-4, 2e-3)), "B");
    EXPECT_EQ(Names(*U::FilterSeqalignByEval(*set, 0, 1)), "A B C");
    EXPECT_EQ(Names(*U::FilterSeqalignByPercentIdent(*set, 50, 100)), "A B");
    EXPECT_EQ(Names(*U::FilterSeqalignByPercentIdent(*set, 0, 0)), "");
    EXPECT_EQ(Names(*U::FilterSeqalignByScoreParams(*set, 1e-4, 1, 0, 100)), "B");
    EXPECT_EQ(set->Get().size(), 3u);
}

TEST(AlignmentSets, HitsAndMaps)
{
    CRef<CSeq_align_set> source = Set("P P Q P");
    U::THitList hits;
    hits.push_back(Set("X"));
    U::HspListToHitList(hits, *source);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(Names(*hits.front()), "X");
    EXPECT_EQ(Names(**std::next(hits.begin())), "P P");
    EXPECT_EQ(Names(*U::HitListToHspList(hits)), "X P P Q P");

    U::THitMap map = U::HspListToHitMap({"lcl|Q", "lcl|P", "lcl|Z"}, *source);
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(Names(*map["lcl|Q"]), "Q");
    EXPECT_EQ(Names(*map["lcl|P"]), "P");  // the later run of P
    EXPECT_EQ(Names(*map["lcl|Z"]), "");

    CRef<CSeq_align_set> ordered = Set("P P Q R");
    U::ExtractSeqAlignForSeqList(ordered, "lcl|R,lcl|P");
    EXPECT_EQ(Names(*ordered), "R P P");
    CRef<CSeq_align_set> none = Set("P");
    U::ExtractSeqAlignForSeqList(none, "lcl|Z");
    EXPECT_EQ(Names(*none), "");

    CSeq_align_set flat;
    U::ExtractSeqalignSetFromDiscSegs(flat, *Set("P D Q"));
    EXPECT_EQ(Names(flat), "P M1 M2 Q");
}

namespace {

// Subject G is genomic, every other a transcript.
class CGenomic : public ILinkoutDB
{
public:
    int GetLinkoutBits(int, const std::string&) override { return 0; }
    int GetLinkoutBitsById(const CSeq_id& id, const std::string&) override
    { return id.GetSeqIdString() == "G" ? 0x80 | 0x40 : 0x40; }
};

}  // namespace

TEST(AlignmentSets, MixedDatabaseOfHits)
{
    CSeqScope scope;
    CGenomic linkout;
    struct SCase { const char* subjects; ILinkoutDB* db; bool mixed; };
    const SCase cases[] = {
        {"G", &linkout, false},
        {"P Z", &linkout, false},
        {"P Z G", &linkout, true},
        {"G P", &linkout, true},
        {"G P", nullptr, false},
        {"", &linkout, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(U::IsMixedDatabase(*Set(c.subjects), *scope, c.db, "build"), c.mixed)
            << c.subjects;
    }
}

TEST(AlignmentSets, SplitByMolecularType)
{
    CSeqScope scope;
    scope.Add("G", "MKLV").Add("P", "MKLV");
    CRef<CSeq_align_set> source = Set("G P Z");
    CGenomic linkout;
    struct SCase { int method; ILinkoutDB* db; const char* first; const char* second; };
    const SCase cases[] = {
        {1, &linkout, "P Z", "G"},
        {2, &linkout, "G Z", "P"},
        {0, &linkout, "P Z", "G"},
        {2, 0, "Z", "G P"},
    };
    for (const SCase& c : cases) {
        std::vector<CRef<CSeq_align_set>> target = {Set(""), Set("")};
        U::SplitSeqalignByMolecularType(target, c.method, *source, *scope, c.db, "build");
        EXPECT_EQ(Names(*target[0]), c.first) << c.method;
        EXPECT_EQ(Names(*target[1]), c.second) << c.method;
    }
}
