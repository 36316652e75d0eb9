// Location mapper: mapping ranges, building mappings, assembling and
// mapping locations, graphs and annotations.  Expected coordinates are
// worked out by hand from the mapping ranges named in each test.

#include "seq_loc_mapper_test_util.hpp"

/////////////////////////////////////////////////////////////////////////////
// Mapping ranges

TEST(MappingRange, MapsPositionsForwardAndReversed)
{
    // Both ranges cover A:10..19 (start 10, length 10) and B from 100. Forward, 15 becomes 100 +
    // (15 - 10) = 105. Reversed, the first source position meets the last destination position, so
    // 10 becomes 109 and 19 becomes 100.
    CMappingRange fwd(s_H("A"), 10, 10, eNa_strand_plus, s_H("B"), 100,
                      eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    CMappingRange rev(s_H("A"), 10, 10, eNa_strand_plus, s_H("B"), 100,
                      eNa_strand_minus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    EXPECT_EQ(fwd.GetSrcTo(), 19u);
    EXPECT_EQ(fwd.Map_Pos(15), 105u);
    EXPECT_EQ(rev.Map_Pos(10), 109u);
    EXPECT_EQ(rev.Map_Pos(19), 100u);
    // A length of kInvalidSeqPos stands for a whole sequence. The last position is start + length
    // - 1, which is 0xFFFFFFFE here and does not wrap.
    CMappingRange whole(s_H("A"), 0, kInvalidSeqPos, eNa_strand_unknown, s_H("B"),
                        0, eNa_strand_unknown, false, 0, kInvalidSeqPos,
                        kInvalidSeqPos);
    EXPECT_EQ(whole.GetSrcTo(), 0xFFFFFFFEu);
}

// A range is reversed when exactly one of its strands is a reverse one. Minus and both_rev count
// as reverse, while unknown, other, plus and both count as forward; minus onto both_rev is
// therefore not reversed.
TEST(MappingRange, ReversalAndStrandFollowTheStrands)
{
    struct { ENa_strand src, dst; bool reverse; } cases[] = {
        { eNa_strand_plus,    eNa_strand_minus,    true  },
        { eNa_strand_plus,    eNa_strand_unknown,  false },
        { eNa_strand_both,    eNa_strand_both_rev, true  },
        { eNa_strand_minus,   eNa_strand_both_rev, false },
        { eNa_strand_other,   eNa_strand_plus,     false },
    };
    for (const auto& c : cases) {
        CMappingRange r(s_H("A"), 0, 5, c.src, s_H("B"), 0, c.dst, false, 0,
                        kInvalidSeqPos, kInvalidSeqPos);
        EXPECT_EQ(r.IsReverse(), c.reverse) << int(c.src) << " " << int(c.dst);
    }

    CMappingRange rev(s_H("A"), 0, 5, eNa_strand_plus, s_H("B"), 0,
                      eNa_strand_minus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    // Through a reversed range each strand turns into its opposite. An unknown strand is treated
    // as forward and becomes minus, and eNa_strand_other has no opposite and stays.
    struct { ENa_strand src; ENa_strand dst; } flips[] = {
        { eNa_strand_unknown, eNa_strand_minus }, { eNa_strand_plus, eNa_strand_minus },
        { eNa_strand_minus, eNa_strand_plus },    { eNa_strand_both, eNa_strand_both_rev },
        { eNa_strand_both_rev, eNa_strand_both }, { eNa_strand_other, eNa_strand_other },
    };
    for (const auto& f : flips) {
        ENa_strand out = eNa_strand_unknown;
        EXPECT_TRUE(rev.Map_Strand(false, f.src, &out));
        EXPECT_EQ(out, f.dst);
    }

    CMappingRange fwd_unknown(s_H("A"), 0, 5, eNa_strand_plus, s_H("B"), 0,
                              eNa_strand_unknown, false, 0, kInvalidSeqPos,
                              kInvalidSeqPos);
    // The variable starts with a value the call would not produce, so the check below can tell
    // that Map_Strand left it alone. With no strand on the source and none on the destination
    // there is nothing to report, and the result is false.
    ENa_strand out = eNa_strand_other;
    EXPECT_FALSE(fwd_unknown.Map_Strand(false, eNa_strand_unknown, &out));
    EXPECT_EQ(out, eNa_strand_other);
    // Once the source strand is marked as set, a forward range passes it through, even though the
    // destination's strand is unknown.
    EXPECT_TRUE(fwd_unknown.Map_Strand(true, eNa_strand_minus, &out));
    EXPECT_EQ(out, eNa_strand_minus);
    CMappingRange fwd_plus(s_H("A"), 0, 5, eNa_strand_plus, s_H("B"), 0,
                           eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    // Here the source has no strand but the destination does, so the destination's plus is taken.
    EXPECT_TRUE(fwd_plus.Map_Strand(false, eNa_strand_unknown, &out));
    EXPECT_EQ(out, eNa_strand_plus);
}

TEST(MappingRanges, FindsIntersectingRangesOnly)
{
    CMappingRanges ranges;
    // Looking up an id in an empty container must give an iterator that tests false, not fail.
    EXPECT_FALSE(ranges.BeginMappingRanges(s_H("A"), 0, 100));
    // The sources are A:0..5, A:5..9 twice and A:6..9. Position 5 is the last of the first range
    // and the first of the next two, while the fourth starts just past it, so the destination
    // starts found are 0, 50 and 70.
    ranges.AddConversion(s_H("A"), 0, 6, eNa_strand_plus, s_H("B"), 0,
                         eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    ranges.AddConversion(s_H("A"), 5, 5, eNa_strand_plus, s_H("B"), 50,
                         eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    ranges.AddConversion(s_H("A"), 5, 5, eNa_strand_plus, s_H("C"), 70,
                         eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    ranges.AddConversion(s_H("A"), 6, 4, eNa_strand_plus, s_H("B"), 90,
                         eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    // a long range in a bigger size class is found from far inside it
    ranges.AddConversion(s_H("A"), 1000, 5000, eNa_strand_plus, s_H("B"), 0,
                         eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    // A multiset is compared because the order among ranges that hit the same query is not part of
    // the check, while a range found twice would still show up.
    std::multiset<TSeqPos> found;
    for (auto it = ranges.BeginMappingRanges(s_H("A"), 5, 5); it; ++it) {
        found.insert(it->second->GetDstFrom());
    }
    EXPECT_EQ(found, (std::multiset<TSeqPos>{0, 50, 70}));
    // The range starting at 1000 with length 5000 ends at 5999, so this query touches nothing but
    // its last position.
    auto far = ranges.BeginMappingRanges(s_H("A"), 5999, 5999);
    ASSERT_TRUE(far);
    EXPECT_EQ(far->second->GetSrcFrom(), 1000u);
    EXPECT_FALSE(++far);
    // Ranges are filed under their source id; B occurs only as a destination and finds nothing.
    EXPECT_FALSE(ranges.BeginMappingRanges(s_H("B"), 0, 10));
}

// A length of zero would make a key that covers no position. It is refused when it is added,
// before a lookup could meet it.
TEST(MappingRanges, RefusesAnEmptyRange)
{
    CMappingRanges ranges;
    try {
        ranges.AddConversion(s_H("A"), 10, 0, eNa_strand_plus, s_H("B"), 0,
                             eNa_strand_plus, false, 0, kInvalidSeqPos,
                             kInvalidSeqPos);
        FAIL() << "no exception";
    } catch (const CUtilException& e) {
        EXPECT_EQ(e.GetErrCode(), CUtilException::eWrongData);
        EXPECT_EQ(e.GetMsg(), "empty key range");
    }
}


/////////////////////////////////////////////////////////////////////////////
// Mapper core

TEST(LocMapperCore, TypesAreRecordedOnceAndKnownThroughSynonyms)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Synonyms.push_back({s_H("A"), s_H("B")});
    CTestMapper mapper{CSeq_loc_Mapper_Options(info.GetPointer())};
    // Recording eSeq_Unknown does not settle the type: a real type may still follow. Repeating the
    // same type is accepted, and a different one throws and leaves the recorded type as it was.
    mapper.SetSeqTypeById(s_H("C"), TInfo::eSeq_Unknown);
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("C")), TInfo::eSeq_Unknown);
    mapper.SetSeqTypeById(s_H("C"), TInfo::eSeq_Nuc);
    mapper.SetSeqTypeById(s_H("C"), TInfo::eSeq_Nuc);
    try {
        mapper.SetSeqTypeById(s_H("C"), TInfo::eSeq_Prot);
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eOtherError);
        EXPECT_EQ(e.GetMsg(), "Attempt to modify a known sequence type.");
    }
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("C")), TInfo::eSeq_Nuc);

    // the first id asked about becomes the primary
    EXPECT_EQ(mapper.CollectSynonyms(s_H("B")), s_H("B"));
    EXPECT_EQ(mapper.CollectSynonyms(s_H("A")), s_H("B"));
    // A and B are synonyms with B as primary, so a type recorded for B is also the answer for A.
    mapper.SetSeqTypeById(s_H("B"), TInfo::eSeq_Prot);
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("A")), TInfo::eSeq_Prot);
}

TEST(LocMapperCore, VersionlessAccessionFindsThePrimary)
{
    CTestMapper mapper;
    CSeq_id_Handle versioned = CSeq_id_Handle::GetHandle(CSeq_id("NM_000001.2"));
    CSeq_id_Handle bare = CSeq_id_Handle::GetHandle(CSeq_id("NM_000001"));
    // The order of the two calls matters: the versioned id is asked about first and becomes the
    // primary, and the bare accession is then resolved to it.
    EXPECT_EQ(mapper.CollectSynonyms(versioned), versioned);
    EXPECT_EQ(mapper.CollectSynonyms(bare), versioned);
}

// The answer "unknown" is remembered like a real length. Two questions to the mapper lead to one
// call of the information object, which its counter shows.
TEST(LocMapperCore, UnknownLengthIsAskedOnce)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    CTestMapper mapper{CSeq_loc_Mapper_Options(info.GetPointer())};
    EXPECT_EQ(mapper.GetSequenceLength(*s_Id("A")), kInvalidSeqPos);
    EXPECT_EQ(mapper.GetSequenceLength(*s_Id("A")), kInvalidSeqPos);
    EXPECT_EQ(info->m_LengthCalls, 1);
    // the default information knows nothing
    TMapper plain;
    EXPECT_EQ(plain.GetSequenceLength(*s_Id("A")), kInvalidSeqPos);
    EXPECT_EQ(plain.GetSeqTypeById(s_H("A")), TInfo::eSeq_Unknown);
}

// The return value says whether the type of every id was known, not whether the types agreed: a
// protein with a nucleotide returns true but gives eSeq_Unknown. The order counts too: an unknown
// id before proteins still yields eSeq_Prot, but one after a protein yields eSeq_Unknown.
TEST(LocMapperCore, CheckSeqTypesOverRanges)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Types[s_H("P1")] = TInfo::eSeq_Prot;
    info->m_Types[s_H("P2")] = TInfo::eSeq_Prot;
    info->m_Types[s_H("N")] = TInfo::eSeq_Nuc;
    struct { std::vector<std::string> ids; TInfo::ESeqType type; bool known; } cases[] = {
        { {"U", "P1", "P2"}, TInfo::eSeq_Prot,    false },
        { {"P1", "U"},       TInfo::eSeq_Unknown, false },
        { {"P1", "N"},       TInfo::eSeq_Unknown, true  },
        { {"P1", "P2"},      TInfo::eSeq_Prot,    true  },
    };
    for (const auto& c : cases) {
        CTestMapper mapper{CSeq_loc_Mapper_Options(info.GetPointer())};
        CRef<CSeq_loc> loc(new CSeq_loc);
        for (const std::string& id : c.ids) {
            loc->SetMix().Set().push_back(s_Int(id, 0, 9));
        }
        TInfo::ESeqType type;
        TSeqPos len;
        EXPECT_EQ(mapper.x_CheckSeqTypes(*loc, type, len), c.known);
        EXPECT_EQ(type, c.type);
        // The length is summed over the parts whatever their types, at ten positions for each
        // interval 0..9.
        EXPECT_EQ(len, 10 * c.ids.size());
    }
    CTestMapper mapper{CSeq_loc_Mapper_Options(info.GetPointer())};
    CSeq_loc whole;
    whole.SetWhole(*s_Id("N"));
    TInfo::ESeqType type;
    TSeqPos len;
    mapper.x_CheckSeqTypes(whole, type, len);
    // No length is registered for N, so the whole location has none that could be summed, and the
    // total becomes kInvalidSeqPos.
    EXPECT_EQ(len, kInvalidSeqPos);
}

// One known type is enough: it is returned and also recorded for the ids of unknown type in the
// same location. Two different known types throw, while no known type at all is no error and gives
// eSeq_Unknown.
TEST(LocMapperCore, ForceSeqTypes)
{
    CTestMapper mapper;
    mapper.SetSeqTypeById(s_H("A"), TInfo::eSeq_Prot);
    CRef<CSeq_loc> loc = s_Mix({s_Int("A", 0, 9), s_Int("B", 0, 9)});
    EXPECT_EQ(mapper.x_ForceSeqTypes(*loc), TInfo::eSeq_Prot);
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("B")), TInfo::eSeq_Prot);

    CTestMapper other;
    other.SetSeqTypeById(s_H("A"), TInfo::eSeq_Prot);
    other.SetSeqTypeById(s_H("B"), TInfo::eSeq_Nuc);
    try {
        other.x_ForceSeqTypes(*loc);
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eBadLocation);
        EXPECT_EQ(e.GetMsg(), "Unable to detect sequence types in the locations.");
    }
    CTestMapper none;
    EXPECT_EQ(none.x_ForceSeqTypes(*loc), TInfo::eSeq_Unknown);
}

TEST(LocMapperCore, AdjustToProteinRebuildsInProteinUnits)
{
    CTestMapper mapper;
    mapper.Add("A", 10, 10, eNa_strand_plus, "B", 100, eNa_strand_plus).SetGroup(4);
    // No mapping starts at Z, so the call must leave A's range untouched.
    mapper.x_AdjustSeqTypesToProt(s_H("Z"));
    EXPECT_EQ(mapper.Ranges("A"), (std::vector<std::string>{"10..19->B:100"}));
    mapper.x_AdjustSeqTypesToProt(s_H("A"));
    // Mapping ranges count a protein in thirds of a residue, three units for each. Source 10..19
    // becomes 10 * 3 = 30 with length 30, so 30..59, and destination 100 becomes 300; the group
    // number survives the rebuild.
    EXPECT_EQ(mapper.Ranges("A"), (std::vector<std::string>{"30..59->B:300"}));
    EXPECT_EQ(mapper.Groups("A"), (std::vector<int>{4}));
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("A")), TInfo::eSeq_Prot);
    // A is recorded as protein by now. Running the adjustment again would multiply the coordinates
    // a second time, so it throws.
    try {
        mapper.x_AdjustSeqTypesToProt(s_H("A"));
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Can not adjust sequence types to protein.");
    }
}

TEST(LocMapperCore, OneContainerServesSeveralMappers)
{
    CRef<CMappingRanges> ranges(new CMappingRanges);
    ranges->AddConversion(s_H("A"), 10, 10, eNa_strand_plus, s_H("B"), 100,
                          eNa_strand_plus, false, 0, kInvalidSeqPos, kInvalidSeqPos);
    // Both mappers work on the same ranges and neither uses them up: 12 gives 100 + (12 - 10) =
    // 102 and 19 gives 109.
    TMapper first(ranges.GetPointer()), second(ranges.GetPointer());
    EXPECT_EQ(s_Map(first, *s_Pnt("A", 12)), "B:102+");
    EXPECT_EQ(s_Map(second, *s_Pnt("A", 19)), "B:109+");
    // The cast makes the null argument a pointer to CMappingRanges, which selects the right
    // constructor. Construction itself succeeds, and the null container is first noticed by Map,
    // which throws.
    TMapper none(static_cast<CMappingRanges*>(0));
    EXPECT_THROW(none.Map(*s_Pnt("A", 12)), CCoreException);
}

// The source of the answer changes with the merge mode. Under eMerge_All it follows the argument
// and differs between 3 and 0; under eMerge_None it follows the reverse-destination flag of the
// mappings, so the argument 3 gives false until the flag is set, after which even 0 gives true.
TEST(LocMapperCore, ReverseRangeOrder)
{
    CTestMapper mapper;
    mapper.SetMergeMode(TMapper::eMerge_All);
    EXPECT_TRUE(mapper.x_ReverseRangeOrder(3));
    EXPECT_FALSE(mapper.x_ReverseRangeOrder(0));
    mapper.SetMergeMode(TMapper::eMerge_None);
    EXPECT_FALSE(mapper.x_ReverseRangeOrder(3));
    mapper.m_Mappings->SetReverseDst(true);
    EXPECT_TRUE(mapper.x_ReverseRangeOrder(0));
}

TEST(LocMapperCore, ExceptionAndMessage)
{
    CAnnotMapperException e(DIAG_COMPILE_INFO, 0, CAnnotMapperException::eCanNotMap,
                            "x");
    EXPECT_STREQ(e.GetErrCodeString(), "eCanNotMap");
    EXPECT_STREQ(e.GetType(), "CAnnotMapperException");

    CSeq_feat feat;
    feat.SetData().SetGene();
    feat.SetLocation(*s_Int("A", 1, 5));
    CSeq_loc_Mapper_Message msg("text", eDiag_Error, 0, 0);
    // With neither a location nor a feature attached, the composed text ends in the word NULL.
    EXPECT_EQ(msg.Compose().substr(msg.Compose().size() - 4), "NULL");
    msg.SetFeat(feat);
    EXPECT_EQ(msg.GetLoc(), nullptr);
    ASSERT_NE(msg.GetFeat(), nullptr);
    // The message took a copy of the feature. Moving the start of the caller's feature to 3 must
    // not reach it, so it still shows 1.
    feat.SetLocation().SetInt().SetFrom(3);
    EXPECT_EQ(msg.GetFeat()->GetLocation().GetInt().GetFrom(), 1u);
    std::unique_ptr<IMessage> copy(msg.Clone());
    // Cloning a message shares the feature instead of copying it again, hence the equal pointers.
    EXPECT_EQ(static_cast<CSeq_loc_Mapper_Message&>(*copy).GetFeat(), msg.GetFeat());
    msg.ResetObject();
    EXPECT_EQ(msg.GetFeat(), nullptr);
}


/////////////////////////////////////////////////////////////////////////////
// Adding mapping ranges

TEST(LocMapperAdd, RunsArePairedAndAdvanced)
{
    CTestMapper mapper;
    // minus source of 10 onto a destination run of 4: the high end maps
    TSeqPos ss = 20, sl = 10, ds = 0, dl = 4;
    // x_NextMappingRange pairs the shorter of two runs with part of the longer one and updates
    // starts and lengths through its reference arguments, so a caller can loop until a run is used
    // up. Here 4 of 10 are taken from the high end of the minus source: 20 + 10 - 4 = 26, giving
    // 26..29. The source start stays 20 and 6 positions remain.
    mapper.x_NextMappingRange(*s_Id("A"), ss, sl, eNa_strand_minus, *s_Id("B"),
                              ds, dl, eNa_strand_plus);
    EXPECT_EQ(mapper.Ranges("A"), (std::vector<std::string>{"26..29->B:0 rev"}));
    EXPECT_EQ(ss, 20u);
    EXPECT_EQ(sl, 6u);
    EXPECT_EQ(dl, 0u);

    // 5 plus onto 8 minus: the destination starts 3 above its run
    ss = 0; sl = 5; ds = 40; dl = 8;
    // The same rule on the destination side: 5 of 8 are taken from the top of the minus run, 40 +
    // 8 - 5 = 43. The start stays 40, and 3 positions remain below the part just used.
    mapper.x_NextMappingRange(*s_Id("C"), ss, sl, eNa_strand_plus, *s_Id("D"),
                              ds, dl, eNa_strand_minus);
    EXPECT_EQ(mapper.Ranges("C"), (std::vector<std::string>{"0..4->D:43 rev"}));
    EXPECT_EQ(ds, 40u);
    EXPECT_EQ(dl, 3u);
    EXPECT_EQ(sl, 0u);

    ss = 0; sl = 10; ds = 0; dl = 10;
    // The current group is stamped on a range when it is added. E gets 4, while A, added before
    // the change, keeps 0.
    mapper.m_CurrentGroup = 4;
    mapper.x_NextMappingRange(*s_Id("E"), ss, sl, eNa_strand_plus, *s_Id("F"),
                              ds, dl, eNa_strand_plus);
    EXPECT_EQ(sl, 0u);
    EXPECT_EQ(dl, 0u);
    EXPECT_EQ(mapper.Groups("E"), (std::vector<int>{4}));
    EXPECT_EQ(mapper.Groups("A"), (std::vector<int>{0}));
}

// B ends at 100, so of the destination 90..109 only 90..99 exists, and the source has to lose the
// matching half. On equal strands that is its upper half, leaving 0..9. On opposite strands source
// 0 meets 109, so the lower half goes and 10..19 is left.
TEST(LocMapperAdd, ClipsToSequenceEnds)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Lengths[s_H("B")] = 100;
    CSeq_loc_Mapper_Options opts(info.GetPointer(), CSeq_loc_Mapper_Options::fClipToSeqEnds);
    CTestMapper same(opts);
    TSeqPos ss = 0, sl = 20, ds = 90, dl = 20;
    same.x_NextMappingRange(*s_Id("A"), ss, sl, eNa_strand_plus, *s_Id("B"), ds,
                            dl, eNa_strand_plus);
    EXPECT_EQ(same.Ranges("A"), (std::vector<std::string>{"0..9->B:90"}));
    CTestMapper opposite(opts);
    ss = 0; sl = 20; ds = 90; dl = 20;
    opposite.x_NextMappingRange(*s_Id("A"), ss, sl, eNa_strand_plus, *s_Id("B"),
                                ds, dl, eNa_strand_minus);
    EXPECT_EQ(opposite.Ranges("A"), (std::vector<std::string>{"10..19->B:90 rev"}));
}


/////////////////////////////////////////////////////////////////////////////
// Mappings from locations and features

TEST(LocMapperBuild, FromTwoLocations)
{
    // Equal lengths suffice to build the mapping without knowing the types; they stay unknown and
    // one unit stands for one position.
    CTestMapper plain(*s_Int("A", 0, 99), *s_Int("B", 1000, 1099));
    EXPECT_EQ(plain.Ranges("A"), (std::vector<std::string>{"0..99->B:1000"}));
    EXPECT_EQ(plain.GetSeqTypeById(s_H("A")), TInfo::eSeq_Unknown);

    CRef<CSeq_loc> two = s_Mix({s_Int("A", 0, 49), s_Int("A", 100, 149)});
    CTestMapper split(*two, *s_Int("B", 0, 99));
    // The second source interval goes on where the first stopped, at destination 50. Each source
    // interval gets its own group number, which is what merging by group later looks at.
    EXPECT_EQ(split.Ranges("A"),
              (std::vector<std::string>{"0..49->B:0", "100..149->B:50"}));
    std::vector<int> groups = split.Groups("A");
    EXPECT_NE(groups[0], groups[1]);
    EXPECT_FALSE(split.GetMappingRanges().GetReverseSrc());
    EXPECT_FALSE(split.GetMappingRanges().GetReverseDst());

    CTestMapper rev(*s_Int("A", 0, 99, eNa_strand_plus),
                    *s_Int("B", 0, 99, eNa_strand_minus));
    EXPECT_EQ(rev.Ranges("A"), (std::vector<std::string>{"0..99->B:0 rev"}));
    // A minus destination also sets the container's reverse flag, which x_ReverseRangeOrder
    // consults.
    EXPECT_TRUE(rev.GetMappingRanges().GetReverseDst());

    // the rest of a longer source maps nowhere
    CTestMapper longer;
    // Types are set first so that they need not be worked out from the lengths, which are 100
    // against 50.
    longer.SetSeqTypeById(s_H("A"), TInfo::eSeq_Nuc);
    longer.SetSeqTypeById(s_H("B"), TInfo::eSeq_Nuc);
    longer.x_InitializeLocs(*s_Int("A", 0, 99), *s_Int("B", 0, 49));
    EXPECT_EQ(longer.Ranges("A"), (std::vector<std::string>{"0..49->B:0"}));

    CSeq_loc empty;
    empty.SetEmpty(*s_Id("A"));
    CTestMapper none(empty, *s_Int("B", 0, 9));
    // An empty location covers no positions, so the mapper is built without error but holds no
    // ranges.
    EXPECT_TRUE(none.GetMappingRanges().GetIdMap().empty());
}

TEST(LocMapperBuild, TypesFromLengthsAndInfo)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Types[s_H("N")] = TInfo::eSeq_Nuc;
    info->m_Types[s_H("P")] = TInfo::eSeq_Prot;
    CTestMapper known(*s_Int("N", 0, 299), *s_Int("P", 0, 99),
                      CSeq_loc_Mapper_Options(info.GetPointer()));
    // The destination is a protein, so its 100 residues count as 300 internal units and one range
    // covers 300 bases; the range is printed in those units.
    EXPECT_EQ(known.Ranges("N"), (std::vector<std::string>{"0..299->P:0"}));

    // 303 bases onto 100 residues: a stop codon, nucleotide to protein
    CTestMapper stop(*s_Int("A", 0, 302), *s_Int("B", 0, 99));
    EXPECT_EQ(stop.GetSeqTypeById(s_H("A")), TInfo::eSeq_Nuc);
    EXPECT_EQ(stop.GetSeqTypeById(s_H("B")), TInfo::eSeq_Prot);
    EXPECT_EQ(stop.Ranges("A"), (std::vector<std::string>{"0..299->B:0"}));
    CTestMapper over(*s_Int("A", 0, 301), *s_Int("B", 0, 99));
    EXPECT_EQ(over.Ranges("A"), (std::vector<std::string>{"0..299->B:0"}));

    struct { CRef<CSeq_loc> src, dst; const char* text; } errors[] = {
        { s_Int("A", 0, 99), s_Int("B", 0, 149),
          "Wrong location length -- unable to detect sequence type" },
        { CRef<CSeq_loc>(), CRef<CSeq_loc>(),
          "Undefined location length -- unable to detect sequence type" },
    };
    // The second row needs whole locations, which have to be built by separate calls; the same
    // pair serves again at the end of the test. Without a known length or type there is no ratio
    // to compare. In the first row, 100 against 150 is neither equal nor about one to three.
    errors[1].src.Reset(new CSeq_loc);
    errors[1].src->SetWhole(*s_Id("A"));
    errors[1].dst.Reset(new CSeq_loc);
    errors[1].dst->SetWhole(*s_Id("B"));
    for (const auto& c : errors) {
        try {
            TMapper m(*c.src, *c.dst);
            ADD_FAILURE() << "no exception for " << c.text;
        } catch (const CAnnotMapperException& e) {
            EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eBadLocation);
            EXPECT_EQ(e.GetMsg(), c.text);
        }
    }

    // whole onto whole of known nucleotides: both run to the end
    CRef<CTestSeqInfo> nucs(new CTestSeqInfo);
    nucs->m_Types[s_H("A")] = TInfo::eSeq_Nuc;
    nucs->m_Types[s_H("B")] = TInfo::eSeq_Nuc;
    CTestMapper whole(*errors[1].src, *errors[1].dst, CSeq_loc_Mapper_Options(nucs.GetPointer()));
    EXPECT_EQ(s_Map(whole, *s_Int("A", 5, 7)), "B:5..7");
    // With both types known, no length is needed: the ranges run on to the top of the positions,
    // and a far location maps as well as a near one.
    EXPECT_EQ(s_Map(whole, *s_Int("A", 4000000, 4000010)), "B:4000000..4000010");
}

TEST(LocMapperBuild, LengthMismatchesArePosted)
{
    struct { CRef<CSeq_loc> src, dst; vorn::EDiagSev sev; int subcode; const char* text; } cases[] = {
        { s_Int("A", 0, 301), s_Int("B", 0, 99), eDiag_Info, 28,
          "Source and destination lengths do not match, dropping 2 overhanging "
          "bases on source location" },
        { s_Int("A", 0, 99), s_Int("B", 0, 301), eDiag_Info, 28,
          "Source and destination lengths do not match, dropping 2 overhanging "
          "bases on destination location" },
        { s_Int("N", 0, 99), s_Int("M", 0, 49), eDiag_Warning, 31,
          "Source and destination lengths do not match." },
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, opened at eDiag_Info, because two of the three messages
        // are no more than informational. In the first two rows 302 bases face 100 residues, 2
        // more than 300, once on each side.
        vorn_test::CDiagCapture capture(eDiag_Info);
        CTestMapper mapper;
        mapper.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
        // Only the third row uses N and M. Knowing that both are nucleotides makes 100 against 50
        // a plain mismatch, so it warns instead of throwing.
        mapper.SetSeqTypeById(s_H("M"), TInfo::eSeq_Nuc);
        mapper.x_InitializeLocs(*c.src, *c.dst);
        capture.ExpectOne(c.sev, 1305, c.subcode, c.text);
    }
    vorn_test::CDiagCapture capture(eDiag_Info);
    TMapper stop(*s_Int("A", 0, 302), *s_Int("B", 0, 99));
    // Exactly three bases to spare are taken as a stop codon and dropped without a message.
    EXPECT_TRUE(capture.Posted().empty());
}

TEST(LocMapperBuild, FrameShiftsTheNucleotideStart)
{
    CTestMapper plus(*s_Int("A", 10, 309, eNa_strand_plus), *s_Int("P", 0, 99));
    plus.x_InitializeLocs(*s_Int("C", 10, 309, eNa_strand_plus), *s_Int("Q", 0, 99),
                          2, 0);
    EXPECT_EQ(plus.Ranges("C"), (std::vector<std::string>{"11..309->Q:0"}));
    CTestMapper minus;
    minus.x_InitializeLocs(*s_Int("C", 10, 309, eNa_strand_minus), *s_Int("Q", 0, 99),
                           2, 0);
    EXPECT_EQ(minus.Ranges("C"), (std::vector<std::string>{"10..308->Q:0 rev"}));

    CTestMapper prot;
    // A frame only makes sense on bases, so giving one with a source already known as protein is
    // an error.
    prot.SetSeqTypeById(s_H("C"), TInfo::eSeq_Prot);
    try {
        prot.x_InitializeLocs(*s_Int("C", 0, 99), *s_Int("Q", 0, 299), 1, 0);
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Frame can not be specified for a protein source location.");
    }
}

TEST(LocMapperBuild, FromFeatures)
{
    CSeq_feat cds;
    cds.SetData().SetCdregion().SetFrame(CCdregion::eFrame_two);
    // The feature's frame shifts the start by one base: 31 bases less one are 30, exactly the 10
    // residues of the product.
    cds.SetLocation(*s_Int("N", 0, 30, eNa_strand_plus));
    cds.SetProduct(*s_Int("P", 0, 9));
    TMapper mapper(cds, TMapper::eFeatMap_LocToProduct);
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("N")), TInfo::eSeq_Nuc);
    EXPECT_EQ(mapper.GetSeqTypeById(s_H("P")), TInfo::eSeq_Prot);
    // the first base is skipped: bases 1..3 are residue 0
    EXPECT_EQ(s_Map(mapper, *s_Int("N", 1, 6)), "P:0..1");
    // One base is enough to name its residue: (4 - 1) / 3 = 1.
    EXPECT_EQ(s_Map(mapper, *s_Int("N", 4, 4)), "P:1");

    TMapper back(cds, TMapper::eFeatMap_ProductToLoc);
    // Going back, residues 1..2 cover bases 1 + 3 = 4 to 1 + 9 - 1 = 9, with the skipped base
    // added again.
    EXPECT_EQ(s_Map(back, *s_Int("P", 1, 2)), "N:4..9+");

    CSeq_feat gene;
    gene.SetData().SetGene();
    gene.SetLocation(*s_Int("N", 0, 30));
    // The gene has no product, and the mapper does not replace it with an empty location; the
    // access to the unset member throws.
    EXPECT_THROW(TMapper(gene, TMapper::eFeatMap_LocToProduct), CUnassignedMember);
}

TEST(LocMapperBuild, PreserveDestinationLocs)
{
    CTestMapper mapper;
    mapper.SetSeqTypeById(s_H("B"), TInfo::eSeq_Nuc);
    // The outer list is indexed by strand, so two entries are needed before the plus slot may be
    // used.
    mapper.m_DstRanges.resize(2);
    auto& ranges = mapper.m_DstRanges[eNa_strand_plus][s_H("B")];
    // The ends are open, and the list is neither sorted nor free of overlaps. 15..29 and 10..19
    // are joined into 10..29, 40..49 stands alone, and each result is mapped onto itself so that
    // locations already on the destination pass through.
    ranges = {TMapper::TRange(15, 30), TMapper::TRange(10, 20), TMapper::TRange(40, 50),
              TMapper::TRange(60, 61)};
    mapper.x_PreserveDestinationLocs();
    // the final run of one position maps too
    EXPECT_EQ(mapper.Ranges("B"),
              (std::vector<std::string>{"10..29->B:10", "40..49->B:40",
                                        "60..60->B:60"}));
    // The collected ranges are used up by the call, so a second call would not add them again.
    EXPECT_TRUE(mapper.m_DstRanges.empty());

    CTestMapper whole;
    whole.m_DstRanges.resize(1);
    // A whole range swallows the shorter one behind it and gives a single mapping up to
    // 4294967294, the last valid position.
    whole.m_DstRanges[0][s_H("B")] = {TMapper::TRange::GetWhole(), TMapper::TRange(10, 20)};
    whole.x_PreserveDestinationLocs();
    EXPECT_EQ(whole.Ranges("B"), (std::vector<std::string>{"0..4294967294->B:0"}));
}

TEST(LocMapperBuild, PreservedProteinDestinationStaysInInternalUnits)
{
    // N:0..29 onto protein P:0..9; P maps onto itself residue for residue
    CTestMapper mapper;
    mapper.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
    mapper.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    mapper.x_InitializeLocs(*s_Int("N", 0, 29), *s_Int("P", 0, 9));
    mapper.x_PreserveDestinationLocs();
    EXPECT_EQ(mapper.Ranges("P"), (std::vector<std::string>{"0..29->P:0"}));
    // The range P:0..29 is held in units of a third of a residue, while the location going in and
    // the one coming out count residues. Scaling the preserved range a second time would make it
    // 90 units long.
    EXPECT_EQ(s_Map(mapper, *s_Int("P", 2, 4)), "P:2..4");
}


/////////////////////////////////////////////////////////////////////////////
// Mapped location assembly

TEST(LocMapperAssembly, MergeModes)
{
    struct { TMapper::EMergeMode mode; bool same_group; const char* result; } cases[] = {
        { TMapper::eMerge_None,     true,  "pi(B:105..109,B:110..115)" },
        { TMapper::eMerge_Abutting, true,  "B:105..115" },
        { TMapper::eMerge_All,      true,  "B:105..115" },
        { TMapper::eMerge_ByGroup,  false, "pi(B:105..109,B:110..115)" },
        { TMapper::eMerge_ByGroup,  true,  "B:105..115" },
    };
    for (const auto& c : cases) {
        CTestMapper mapper;
        // A:15..25 crosses both ranges and comes out as B:105..109 and B:110..115, which abut
        // without overlapping. eMerge_None keeps them apart, eMerge_Abutting and eMerge_All join
        // them, and eMerge_ByGroup joins them only if both ranges carry the same group.
        mapper.Add("A", 10, 10, 0, "B", 100, 0).SetGroup(1);
        mapper.Add("A", 20, 10, 0, "B", 110, 0).SetGroup(c.same_group ? 1 : 2);
        mapper.SetMergeMode(c.mode);
        EXPECT_EQ(s_Map(mapper, *s_Int("A", 15, 25)), c.result) << int(c.mode);
    }
}

// A mapped range disappears only if it lies completely inside another, whichever of the two comes
// first. 100..109 lies in 100..119, and so does 105..109; but 100..109 and 105..119 merely
// overlap, so both stay.
TEST(LocMapperAssembly, MergeContained)
{
    struct { TSeqPos f1, l1, f2, l2; const char* result; } cases[] = {
        { 0, 10, 0, 20, "B:100..119" },
        { 0, 20, 5, 5,  "B:100..119" },
        { 0, 10, 5, 15, "pi(B:100..109,B:105..119)" },
    };
    for (const auto& c : cases) {
        CTestMapper mapper;
        // Two source ids are used so that each part of the location is mapped by its own range;
        // the destination offset keeps the numbers of the table readable, as source f goes to 100
        // + f.
        mapper.Add("A", c.f1, c.l1, 0, "B", 100 + c.f1, 0);
        mapper.Add("C", c.f2, c.l2, 0, "B", 100 + c.f2, 0);
        mapper.SetMergeMode(TMapper::eMerge_Contained);
        CRef<CSeq_loc> loc = s_Mix({s_Int("A", c.f1, c.f1 + c.l1 - 1),
                                    s_Int("C", c.f2, c.f2 + c.l2 - 1)});
        CRef<CSeq_loc> pi(new CSeq_loc);
        for (const CRef<CSeq_loc>& part : loc->GetMix().Get()) {
            // The packed location is assembled from the very intervals of the mix, without copying
            // them.
            pi->SetPacked_int().Set().push_back(CRef<CSeq_interval>(&part->SetInt()));
        }
        EXPECT_EQ(s_Map(mapper, *pi), c.result);
    }
}

TEST(LocMapperAssembly, CollectingSourcesForbidsMerging)
{
    CRef<CTestMapper> mapper = s_MapperM();
    mapper->SetMiscFlags(TMapper::fCollectSrcLocs);
    mapper->SetMergeMode(TMapper::eMerge_All);
    // The setters accept the two options together; the conflict comes to light when Map is called.
    // Once ranges are merged, a result no longer has a single source range to stand beside it.
    try {
        mapper->Map(*s_Int("A", 12, 15));
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(),
                  "Merging ranges is incompatible with including source locations.");
    }
}

TEST(LocMapperAssembly, SourceLocationsAreCollectedPerCall)
{
    CRef<CTestMapper> mapper = s_MapperM();
    mapper->SetMiscFlags(TMapper::fCollectSrcLocs);
    // The result pairs the mapped location with the source that was really used: of A:5..15 only
    // 10..15 is mapped, and the loss in front leaves the [lt] mark on the mapped side alone.
    EXPECT_EQ(s_Map(*mapper, *s_Int("A", 5, 15, eNa_strand_plus)),
              "eq(B:[lt]100..105+,A:10..15+)");
    // a second call does not carry the first call's source ranges
    EXPECT_EQ(s_Map(*mapper, *s_Int("A", 17, 18, eNa_strand_plus)),
              "eq(B:107..108+,A:17..18+)");
}

TEST(LocMapperAssembly, ProteinAndWholeResults)
{
    CTestMapper prot;
    prot.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    prot.SetSeqTypeById(s_H("Q"), TInfo::eSeq_Prot);
    // Added in internal units, three for a residue: 90 units are 30 residues, and destination 30
    // is residue 10. Residues 0..9 therefore arrive at 10..19.
    prot.Add("P", 0, 90, 0, "Q", 30, 0);
    EXPECT_EQ(s_Map(prot, *s_Int("P", 0, 9)), "Q:10..19");

    CTestMapper whole;
    whole.Add("A", 0, kInvalidSeqPos, eNa_strand_plus, "B", 0, eNa_strand_plus);
    CSeq_loc loc;
    loc.SetWhole(*s_Id("A"));
    // A whole source on an unbounded range comes back as a whole location, not as an interval with
    // a huge end, and its strand is not shown.
    EXPECT_EQ(s_Map(whole, loc), "whole(B)");
}

// A mix is reduced to the simplest form that can hold it: a single remaining part stands alone,
// parts that are all intervals become a packed interval, and an empty mix becomes null. An
// interval with a point has no simpler form. With the null switch on, nulls are kept, but two in a
// row shrink to one.
TEST(LocMapperAssembly, OptimizeAndNullLocations)
{
    CTestMapper mapper;
    struct { CRef<CSeq_loc> loc; const char* plain; const char* as_null; } cases[] = {
        { s_Mix({s_Int("B", 1, 2), s_NewNull(), s_NewNull()}), "B:1..2", "mix(B:1..2,null)" },
        { s_Mix({s_Int("B", 1, 2), s_Int("B", 5, 6)}), "pi(B:1..2,B:5..6)", "pi(B:1..2,B:5..6)" },
        { s_Mix({s_Int("B", 1, 2), s_Pnt("B", 5)}), "mix(B:1..2,B:5)", "mix(B:1..2,B:5)" },
        { CRef<CSeq_loc>(new CSeq_loc), "null", "null" },
    };
    cases[3].loc->SetMix();
    for (const auto& c : cases) {
        // The call rewrites the location it is given, so each run starts from a fresh copy of the
        // table's entry.
        CRef<CSeq_loc> copy(new CSeq_loc);
        copy->Assign(*c.loc);
        mapper.x_OptimizeSeq_loc(copy);
        EXPECT_EQ(s_Text(*copy), c.plain);
        // The switch must be created after the plain check and go out of scope with each round,
        // since the next round expects the plain result again.
        CNullSwitch on("1");
        copy->Assign(*c.loc);
        mapper.x_OptimizeSeq_loc(copy);
        EXPECT_EQ(s_Text(*copy), c.as_null);
    }
}

TEST(LocMapperAssembly, FuzzCleanUp)
{
    CTestMapper mapper;
    CRef<CSeq_loc> gt = s_Int("B", 1, 5);
    gt->SetInt().SetFuzz_from(*s_Lim(CInt_fuzz::eLim_gt));
    // "Greater than" on the low end of an interval says nothing useful and is removed. "Less than"
    // there marks a partial start, so it is kept and the same object comes back.
    EXPECT_EQ(s_Text(*mapper.x_FixNonsenseFuzz(gt)), "B:1..5");
    CRef<CSeq_loc> lt = s_Int("B", 1, 5);
    lt->SetInt().SetFuzz_from(*s_Lim(CInt_fuzz::eLim_lt));
    EXPECT_EQ(mapper.x_FixNonsenseFuzz(lt).GetPointer(), lt.GetPointer());

    // partial marks inside a location go, those at its outer ends stay
    CRef<CSeq_loc> pi(new CSeq_loc);
    CRef<CSeq_interval> a(new CSeq_interval), b(new CSeq_interval);
    a->Assign(s_Int("B", 1, 5)->GetInt());
    a->SetFuzz_from(*s_Lim(CInt_fuzz::eLim_lt));
    a->SetFuzz_to(*s_Lim(CInt_fuzz::eLim_gt));
    b->Assign(s_Int("B", 10, 15)->GetInt());
    b->SetFuzz_from(*s_Lim(CInt_fuzz::eLim_lt));
    b->SetFuzz_to(*s_Lim(CInt_fuzz::eLim_gt));
    // Of the four marks, the end of the first interval and the start of the second face each other
    // inside the location; those are the two that go.
    pi->SetPacked_int().Set() = {a, b};
    mapper.x_StripExtraneousFuzz(pi);
    EXPECT_EQ(s_Text(*pi), "pi(B:[lt]1..5,B:10..15[gt])");
}


/////////////////////////////////////////////////////////////////////////////
// Mapping a location

TEST(LocMapperMap, DoneWhenReversedMapper)
{
    // A:10..19 plus onto B:100..109 minus, both nucleotides
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Types[s_H("A")] = TInfo::eSeq_Nuc;
    info->m_Types[s_H("B")] = TInfo::eSeq_Nuc;
    TMapper mapper(*s_Int("A", 10, 19, eNa_strand_plus),
                   *s_Int("B", 100, 109, eNa_strand_minus),
                   CSeq_loc_Mapper_Options(info.GetPointer()));
    // The range counts down from 109: 12 becomes 109 - 2 = 107 and 15 becomes 109 - 5 = 104, and
    // the ends swap so that the lower comes first.
    EXPECT_EQ(s_Map(mapper, *s_Int("A", 12, 15, eNa_strand_plus)), "B:104..107-");

    CRef<CSeq_loc> pnt = s_Pnt("A", 12);
    pnt->SetPnt().SetFuzz(*s_Lim(CInt_fuzz::eLim_gt));
    // A point with fuzz is returned as an interval of one position. Reversal turns "greater than"
    // into "less than".
    EXPECT_EQ(s_Map(mapper, *pnt), "B:107..107[lt]-");

    EXPECT_EQ(s_Map(mapper, *s_Int("A", 50, 60)), "null");
    EXPECT_TRUE(mapper.HadUnmapped());
    mapper.SetMiscFlags(TMapper::fKeepUnmapped);
    // With fKeepUnmapped the source location is returned unchanged where the result was null
    // before.
    EXPECT_EQ(s_Map(mapper, *s_Int("A", 50, 60)), "A:50..60");
}

TEST(LocMapperMap, DoneWhenPartialMapping)
{
    // A:10..19 onto B from 100, plus
    TMapper mapper(*s_Int("A", 10, 19, eNa_strand_plus),
                   *s_Int("B", 100, 109, eNa_strand_plus));
    EXPECT_EQ(s_Map(mapper, *s_Int("A", 5, 15)), "B:[lt]100..105+");
    // Losing part of a range is not counted as unmapped; the [lt] mark is the only trace of the
    // lost 5..9.
    EXPECT_FALSE(mapper.HadUnmapped());
    // With this flag the same loss becomes an error, and the message names just the stretch that
    // found no mapping, 5..9, not the whole interval.
    mapper.SetMiscFlags(TMapper::fThrowOnPartial);
    try {
        mapper.Map(*s_Int("A", 5, 15));
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eCanNotMap);
        EXPECT_EQ(e.GetMsg(), "Unmapped sequence: " + s_H("A").AsString() +
                  " 5..9 not mapped to " + s_H("B").AsString());
    }
}

// The middle part, A:50..60, lies outside the mapping. By default the break is shown by fuzz on
// the two ends that face it, [tr] before and [tl] after; fFuzzOption_LtGt gives an [lt] on the
// later part instead.
TEST(LocMapperMap, GapsBetweenMappedParts)
{
    CRef<CSeq_loc> loc = s_Mix({s_Int("A", 10, 12), s_Int("A", 50, 60),
                                s_Int("A", 15, 19)});
    CRef<CTestMapper> mapper = s_MapperM(eNa_strand_unknown);
    EXPECT_EQ(s_Map(*mapper, *loc), "pi(B:100..102[tr],B:[tl]105..109)");
    EXPECT_TRUE(mapper->HadUnmapped());
    mapper->SetFuzzOption(TMapper::fFuzzOption_LtGt);
    EXPECT_EQ(s_Map(*mapper, *loc), "pi(B:100..102,B:[lt]105..109)");
    mapper->SetFuzzOption(0);
    {
        CNullSwitch on("true");
        // With the switch on, a null location marks the break, and the neighbouring ends no longer
        // need fuzz.
        EXPECT_EQ(s_Map(*mapper, *loc), "mix(B:100..102,null,B:105..109)");
        // every part that maps nowhere leaves its own null location
        CRef<CSeq_loc> more = s_Mix({s_Int("A", 10, 12), s_Int("A", 50, 60),
                                     s_Int("A", 14, 15), s_Int("A", 70, 80),
                                     s_Int("A", 18, 19)});
        EXPECT_EQ(s_Map(*mapper, *more),
                  "mix(B:100..102,null,B:104..105,null,B:108..109)");
    }
    {
        // The value "0" must act like no setting at all, so the default result returns.
        CNullSwitch off("0");
        EXPECT_EQ(s_Map(*mapper, *loc), "pi(B:100..102[tr],B:[tl]105..109)");
    }
}

TEST(LocMapperMap, PointsAndFuzz)
{
    CRef<CTestMapper> m = s_MapperM(eNa_strand_unknown);
    // A point without fuzz stays a point. As soon as fuzz is involved, it becomes an interval of
    // one position that carries the fuzz on one end.
    EXPECT_EQ(s_Map(*m, *s_Pnt("A", 12)), "B:102");
    CRef<CSeq_loc> gt = s_Pnt("A", 12);
    gt->SetPnt().SetFuzz(*s_Lim(CInt_fuzz::eLim_gt));
    EXPECT_EQ(s_Map(*m, *gt), "B:[gt]102..102");
    // the result never shares fuzz with the source
    EXPECT_NE(&m->Map(*gt)->GetInt().GetFuzz_from(), &gt->GetPnt().GetFuzz());
    // With fFuzzOption_KeepSource even the plain point comes back as an interval, and the mark
    // sits on the upper end where the default put it on the lower.
    m->SetFuzzOption(TMapper::fFuzzOption_KeepSource);
    EXPECT_EQ(s_Map(*m, *s_Pnt("A", 12)), "B:102..102");
    EXPECT_EQ(s_Map(*m, *gt), "B:102..102[gt]");
    m->SetFuzzOption(0);

    CRef<CSeq_loc> alt = s_Int("A", 12, 15);
    // Alternative positions are mapped one by one: 11 gives 101 and 15 gives 105, while 30 lies
    // outside A:10..19 and is dropped from the list.
    alt->SetInt().SetFuzz_from().SetAlt() = {11, 15, 30};
    EXPECT_EQ(s_Map(*m, *alt), "B:[alt 101 105]102..105");
}

TEST(LocMapperMap, RangeConversionWithFrameAndExtension)
{
    CMappingRange::TRangeFuzz lt_low(CRef<CInt_fuzz>(s_Lim(CInt_fuzz::eLim_lt)),
                                     CRef<CInt_fuzz>());
    // Frame 2 means one base in front of the first full codon. When the low end is marked partial,
    // the mapped start moves down by that base, from 5 to 4.
    CMappingRange framed(s_H("A"), 0, 30, eNa_strand_plus, s_H("B"), 5,
                         eNa_strand_plus, false, 2, kInvalidSeqPos, kInvalidSeqPos);
    EXPECT_EQ(framed.Map_Range(0, 29, &lt_low).GetFrom(), 4u);
    CMappingRange at_zero(s_H("A"), 0, 30, eNa_strand_plus, s_H("B"), 0,
                          eNa_strand_plus, false, 2, kInvalidSeqPos, kInvalidSeqPos);
    // There is no position below 0, so the start stays put; an unsigned subtraction would wrap to
    // a huge number.
    EXPECT_EQ(at_zero.Map_Range(0, 29, &lt_low).GetFrom(), 0u);

    CMappingRange::TRangeFuzz gt_high(CRef<CInt_fuzz>(),
                                      CRef<CInt_fuzz>(s_Lim(CInt_fuzz::eLim_gt)));
    // With extension on and a partial high end, the open end may move from 5 + 30 = 35 to the end
    // of the destination. A destination of 32 leaves 2 positions, which are added to reach 37; one
    // of 34 leaves 4, which is too many, and the end stays 35.
    struct { TSeqPos dst_len, to_open; } cases[] = { { 32, 37 }, { 34, 35 } };
    for (const auto& c : cases) {
        CMappingRange ext(s_H("A"), 0, 30, eNa_strand_plus, s_H("B"), 5,
                          eNa_strand_plus, true, 0, 30, c.dst_len);
        CMappingRange::TRange r = ext.Map_Range(0, 29, &gt_high);
        EXPECT_EQ(r.GetFrom(), 5u);
        EXPECT_EQ(r.GetToOpen(), c.to_open);
    }
}

TEST(LocMapperMap, EmptyWholeStrandAndGaps)
{
    CRef<CTestSeqInfo> info(new CTestSeqInfo);
    info->m_Synonyms.push_back({s_H("A"), s_H("S")});
    CTestMapper m{CSeq_loc_Mapper_Options(info.GetPointer())};
    m.Add("A", 10, 10, eNa_strand_plus, "B", 100, eNa_strand_plus);
    m.CollectSynonyms(s_H("A"));
    CSeq_loc empty;
    empty.SetEmpty(*s_Id("A"));
    EXPECT_EQ(s_Map(m, empty), "empty(B)");
    CSeq_loc syn;
    syn.SetEmpty(*s_Id("S"));
    EXPECT_EQ(s_Map(m, syn), "null");

    CSeq_loc whole;
    whole.SetWhole(*s_Id("A"));
    // A has 10..19 mapped and nothing else, so the whole sequence is cut on both sides and both
    // ends are marked partial.
    EXPECT_EQ(s_Map(m, whole), "B:[lt]100..109[gt]+");

    // The mapping's source is plus, so a minus location finds no match while the flag is set.
    // Without it the location maps and keeps its own minus strand.
    m.SetMiscFlags(TMapper::fStrandMustMatch);
    EXPECT_EQ(s_Map(m, *s_Int("A", 12, 15, eNa_strand_minus)), "null");
    m.SetMiscFlags(0);
    EXPECT_EQ(s_Map(m, *s_Int("A", 12, 15, eNa_strand_minus)), "B:102..105-");

    CRef<CSeq_loc> with_null = s_Mix({s_Int("A", 12, 13), s_NewNull(),
                                      s_Int("A", 16, 17)});
    // A null in the source is a gap and keeps its place between the mapped parts. After
    // eGap_Remove only intervals are left, so the mix can also become a packed interval.
    EXPECT_EQ(s_Map(m, *with_null), "mix(B:102..103+,null,B:106..107+)");
    m.SetGapMode(TMapper::eGap_Remove);
    EXPECT_EQ(s_Map(m, *with_null), "pi(B:102..103+,B:106..107+)");
}

// The two points of a bond are mapped independently. If one fails it keeps its source position, so
// the bond stays complete and may span two sequences, and the mapper reports the failure.
TEST(LocMapperMap, Bonds)
{
    CRef<CTestMapper> m = s_MapperM(eNa_strand_unknown);
    CSeq_loc bond;
    bond.SetBond().SetA().Assign(s_Pnt("A", 12)->GetPnt());
    bond.SetBond().SetB().Assign(s_Pnt("A", 50)->GetPnt());
    EXPECT_EQ(s_Map(*m, bond), "bond(B:102,A:50)");
    EXPECT_TRUE(m->HadUnmapped());
    // point b is optional
    CSeq_loc single;
    single.SetBond().SetA().Assign(s_Pnt("A", 12)->GetPnt());
    EXPECT_EQ(s_Map(*m, single), "bond(B:102)");
    // The flag was true after the bond above; each call to Map has to start with it cleared.
    EXPECT_FALSE(m->HadUnmapped());
}

/////////////////////////////////////////////////////////////////////////////
// Mapping graphs and annotations

namespace {

// Value i of the graph is the number i, so the values left after mapping show which source
// positions they came from. A comp of 0 leaves that field unset.
CRef<CSeq_graph> s_Graph(CRef<CSeq_loc> loc, int values, TSeqPos comp = 0)
{
    CRef<CSeq_graph> g(new CSeq_graph);
    g->SetLoc(*loc);
    g->SetTitle("t");
    if (comp) {
        g->SetComp(comp);
    }
    g->SetNumval(values);
    CInt_graph& data = g->SetGraph().SetInt();
    data.SetMin(0);
    data.SetMax(values - 1);
    data.SetAxis(0);
    for (int i = 0; i < values; ++i) {
        data.SetValues().push_back(i);
    }
    return g;
}

std::vector<int> s_Values(const CSeq_graph& g)
{
    // A graph of another kind gives an empty list, so a comparison with expected values fails
    // instead of reading the wrong member.
    if ( !g.GetGraph().IsInt() ) {
        return {};
    }
    const auto& v = g.GetGraph().GetInt().GetValues();
    return std::vector<int>(v.begin(), v.end());
}

// A:0..9 goes to B:100..109. No sequence types are set, and the tests of unknown types and of
// tables with partly mapped features rely on just these bounds.
CRef<CTestMapper> s_MapperN(void)
{
    CRef<CTestMapper> m(new CTestMapper);
    m->Add("A", 0, 10, eNa_strand_plus, "B", 100, eNa_strand_plus);
    return m;
}

} // namespace

TEST(LocMapperGraph, ValuesFollowTheMappedStretches)
{
    // Values are selected by their offset along the whole source location, not by sequence
    // position. In the third row the unmapped first interval uses up values 0..4, so 5..9 remain.
    // In the fifth, one value covers 3 positions: the mapped offsets 4..7 fall into values 4 / 3 =
    // 1 to 7 / 3 = 2.
    struct { CRef<CSeq_loc> loc; int values; TSeqPos comp; std::vector<int> expect; } cases[] = {
        { s_Int("A", 0, 9),  10, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9} },
        { s_Int("A", 5, 14), 10, 0, {0, 1, 2, 3, 4} },
        { s_Mix({s_Int("A", 20, 24), s_Int("A", 0, 4)}), 10, 0, {5, 6, 7, 8, 9} },
        { s_Int("A", 10, 19), 10, 0, {} },
        { s_Mix({s_Int("A", 20, 23), s_Int("A", 0, 3)}), 4, 3, {1, 2} },
        // a location longer than its values reads no further than they go
        { s_Int("A", 0, 9), 4, 0, {0, 1, 2, 3} },
    };
    for (const auto& c : cases) {
        CRef<CTestMapper> m = s_MapperN();
        CRef<CSeq_graph> src = s_Graph(c.loc, c.values, c.comp);
        CRef<CSeq_graph> g = m->Map(*src);
        EXPECT_EQ(s_Values(*g), c.expect) << s_Text(*c.loc);
        EXPECT_EQ(g->GetNumval(), c.expect.size());
        EXPECT_EQ(g->GetTitle(), "t");
        // A graph without the field comes back with it set to 1, one position for each value.
        EXPECT_EQ(g->GetComp(), c.comp ? c.comp : 1u);
        // Map returns a new graph; the source must still hold its full set of values.
        EXPECT_EQ(s_Values(*src).size(), size_t(c.values));
    }
    CRef<CTestMapper> m = s_MapperN();
    vorn_test::CDiagCapture capture(eDiag_Info);
    CRef<CSeq_graph> g = m->Map(*s_Graph(s_Int("A", 0, 9), 10));
    capture.ExpectOne(eDiag_Warning, 1305, 26, "Unknown sequence type in the source "
                      "location, mapped graph data may be incorrect.");
    EXPECT_EQ(s_Text(g->GetLoc()), "B:100..109+");
    EXPECT_EQ(g->GetGraph().GetInt().GetMax(), 9);
    // The ranges collected while mapping a graph are temporary state of the mapper and must be
    // gone before the next call, or an ordinary location would add to them.
    EXPECT_FALSE(m->m_GraphRanges);
}

TEST(LocMapperGraph, WidthsChangeCompression)
{
    // a protein graph onto nucleotides and onto a protein
    CTestMapper to_nuc;
    to_nuc.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    to_nuc.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
    to_nuc.Add("P", 0, 30, 0, "N", 0, 0);
    // One value stood for one residue and now stands for three bases, so the compression rises
    // from 1 to 3 while the number of values stays 10.
    CRef<CSeq_graph> g = to_nuc.Map(*s_Graph(s_Int("P", 0, 9), 10));
    EXPECT_EQ(g->GetComp(), 3u);
    EXPECT_EQ(s_Values(*g).size(), 10u);

    CTestMapper to_prot;
    to_prot.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    to_prot.SetSeqTypeById(s_H("Q"), TInfo::eSeq_Prot);
    to_prot.Add("P", 0, 30, 0, "Q", 0, 0);
    g = to_prot.Map(*s_Graph(s_Int("P", 0, 9), 10));
    EXPECT_EQ(g->GetComp(), 1u);
    EXPECT_EQ(s_Values(*g).size(), 10u);

    CTestMapper nuc_to_prot;
    nuc_to_prot.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
    nuc_to_prot.SetSeqTypeById(s_H("Q"), TInfo::eSeq_Prot);
    nuc_to_prot.Add("N", 0, 30, 0, "Q", 0, 0);
    // The opposite direction: three bases for each value become one residue, so compression 3
    // turns into 1 and no value has to be split or merged.
    g = nuc_to_prot.Map(*s_Graph(s_Int("N", 0, 29), 10, 3));
    EXPECT_EQ(g->GetComp(), 1u);
    EXPECT_EQ(s_Values(*g).size(), 10u);
    try {
        // Two bases for each value cannot be expressed in whole residues, since 2 is not divisible
        // by 3, so the graph is refused.
        nuc_to_prot.Map(*s_Graph(s_Int("N", 0, 29), 15, 2));
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Can not map seq-graph data between different sequence types.");
    }
    // the graph bookkeeping is gone after the failure too
    EXPECT_FALSE(nuc_to_prot.m_GraphRanges);

    CTestMapper mixed;
    mixed.SetSeqTypeById(s_H("P"), TInfo::eSeq_Prot);
    mixed.SetSeqTypeById(s_H("N"), TInfo::eSeq_Nuc);
    try {
        // The types within the source are compared before anything is mapped: one compression
        // cannot serve residues and bases at once. No ranges have been added to this mapper, yet
        // the type error is what surfaces.
        mixed.Map(*s_Graph(s_Mix({s_Int("P", 0, 4), s_Int("N", 0, 4)}), 10));
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Source graph location contains different sequence "
                              "types -- can not map graph data.");
    }
}

namespace {

CRef<CSeq_feat> s_Feat(CRef<CSeq_loc> loc, CRef<CSeq_loc> product = CRef<CSeq_loc>())
{
    CRef<CSeq_feat> f(new CSeq_feat);
    f->SetData().SetGene();
    f->SetLocation(*loc);
    // The product stays unset when none is given, which the mapper must tell apart from a product
    // that fails to map.
    if (product) {
        f->SetProduct(*product);
    }
    return f;
}

// With s_MapperN the first and last features map and the middle one, A:50..60, does not. Mapping
// changes the table in place, so every check asks for a new one.
CRef<CSeq_annot> s_Ftable(void)
{
    CRef<CSeq_annot> annot(new CSeq_annot);
    annot->SetData().SetFtable() = {s_Feat(s_Int("A", 1, 2)), s_Feat(s_Int("A", 50, 60)),
                                    s_Feat(s_Int("A", 3, 4))};
    return annot;
}

} // namespace

TEST(LocMapperAnnot, FeatureTables)
{
    CRef<CTestMapper> m = s_MapperN();
    CRef<CSeq_annot> annot = s_Ftable();
    EXPECT_EQ(m->Map(*annot, TMapper::fMapAnnot_Location), TMapper::eMapResult_Some);
    const auto& feats = annot->GetData().GetFtable();
    EXPECT_EQ(s_Text(feats.front()->GetLocation()), "B:101..102+");
    // A feature that fails stays in the table with its old location, in its old order.
    EXPECT_EQ(s_Text((*++feats.begin())->GetLocation()), "A:50..60");

    annot = s_Ftable();
    // fMapAnnot_DropFailed removes the failed feature instead, so two of three remain.
    m->Map(*annot, TMapper::fMapAnnot_Location | TMapper::fMapAnnot_DropFailed);
    EXPECT_EQ(annot->GetData().GetFtable().size(), 2u);

    annot = s_Ftable();
    try {
        m->Map(*annot, TMapper::fMapAnnot_Location | TMapper::fMapAnnot_ThrowOnFailure);
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetErrCode(), CAnnotMapperException::eCanNotMap);
        EXPECT_EQ(e.GetMsg(), "Failed to map seq-feat.");
    }

    annot = s_Ftable();
    // With no flag set, neither locations nor products are asked for, so nothing counts as mapped;
    // a table without features gives the same answer.
    EXPECT_EQ(m->Map(*annot, 0), TMapper::eMapResult_None);
    CSeq_annot empty;
    empty.SetData().SetFtable();
    EXPECT_EQ(m->Map(empty, TMapper::fMapAnnot_Location), TMapper::eMapResult_None);
}

TEST(LocMapperAnnot, ProductsAndListeners)
{
    CRef<CTestMapper> m = s_MapperN();
    CSeq_annot annot;
    annot.SetData().SetFtable() = {s_Feat(s_Int("A", 50, 60)),
                                   s_Feat(s_Int("A", 50, 60), s_Int("A", 1, 2))};
    // A feature without a product has nothing to map under this flag and does not count as mapped,
    // so one of two makes the result eMapResult_Some.
    EXPECT_EQ(m->Map(annot, TMapper::fMapAnnot_Product), TMapper::eMapResult_Some);
    annot.SetData().SetFtable() = {s_Feat(s_Int("A", 50, 60), s_Int("A", 1, 2))};
    // It is enough for one of the two requested parts to map: the location fails and stays on A,
    // the product moves to B, and the table still counts as completely mapped.
    EXPECT_EQ(m->Map(annot, TMapper::fMapAnnot_Location | TMapper::fMapAnnot_Product),
              TMapper::eMapResult_All);
    const CSeq_feat& f = *annot.GetData().GetFtable().front();
    EXPECT_EQ(s_Text(f.GetLocation()), "A:50..60");
    EXPECT_EQ(s_Text(f.GetProduct()), "B:101..102+");

    CRef<CMessageListener_Basic> listener(new CMessageListener_Basic);
    size_t depth = IMessageListener::PushListener(*listener);
    CRef<CSeq_annot> table = s_Ftable();
    m->Map(*table, TMapper::fMapAnnot_Location);
    m->SetMiscFlags(TMapper::fThrowOnPartial);
    CSeq_annot partial;
    partial.SetData().SetFtable() = {s_Feat(s_Int("A", 5, 14))};
    // The partial loss throws inside the mapper, but without fMapAnnot_ThrowOnFailure the
    // exception does not leave Map; its text is posted to the listener as the second message.
    m->Map(partial, TMapper::fMapAnnot_Location);
    // The listener is removed before the ASSERT lines, because a failed ASSERT returns at once and
    // would leave it installed for later tests.
    IMessageListener::PopListener(depth);
    ASSERT_EQ(listener->Count(), 2u);
    const CSeq_loc_Mapper_Message& msg =
        dynamic_cast<const CSeq_loc_Mapper_Message&>(listener->GetMessage(0));
    EXPECT_EQ(msg.GetText(), "Failed to map seq-feat");
    EXPECT_EQ(msg.GetSeverity(), eDiag_Error);
    ASSERT_NE(msg.GetFeat(), nullptr);
    // The message shows the feature as it was before mapping, which lets a reader find it in the
    // source.
    EXPECT_EQ(s_Text(msg.GetFeat()->GetLocation()), "A:50..60");
    EXPECT_EQ(listener->GetMessage(1).GetText(),
              "Unmapped sequence: " + s_H("A").AsString() + " 10..14 not mapped to " +
              s_H("B").AsString());

    // without a listener nothing is posted and nothing fails
    m->SetMiscFlags(0);
    CRef<CSeq_annot> quiet = s_Ftable();
    EXPECT_EQ(m->Map(*quiet, TMapper::fMapAnnot_Location), TMapper::eMapResult_Some);
}

TEST(LocMapperAnnot, GraphsAndOtherKinds)
{
    CRef<CTestMapper> m = s_MapperN();
    CSeq_annot graphs;
    graphs.SetData().SetGraph() = {s_Graph(s_Int("A", 10, 19), 10)};
    // Graphs are mapped even though no flag is given, and one that loses all its values still
    // counts as mapped: it remains in the list with zero values.
    EXPECT_EQ(m->Map(graphs, 0), TMapper::eMapResult_All);
    EXPECT_EQ(graphs.GetData().GetGraph().front()->GetNumval(), 0u);

    CSeq_annot locs;
    locs.SetData().SetLocs();
    {
        // The inner scope ends the capture before the throwing call below, which is checked by its
        // exception alone.
        vorn_test::CDiagCapture capture(eDiag_Info);
        EXPECT_EQ(m->Map(locs, 0), TMapper::eMapResult_None);
        capture.ExpectOne(eDiag_Warning, 1305, 30, "Unsupported CSeq_annot type: " +
                          std::to_string(int(CSeq_annot::TData::e_Locs)));
    }
    try {
        // The same unsupported kind, which gave a warning and eMapResult_None above, becomes an
        // exception once failures are asked to throw.
        m->Map(locs, TMapper::fMapAnnot_ThrowOnFailure);
        FAIL() << "no exception";
    } catch (const CAnnotMapperException& e) {
        EXPECT_EQ(e.GetMsg(), "Can not map seq-annot - unsupported type.");
    }
}
