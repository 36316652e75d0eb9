// The split-entry objects: the registration order, defaults of the compact
// locations, the bare encoding of the id sets, the NULL members of an
// annotation description, the alias classes of the location, and the
// unselected place of a chunk element.

#include <objects/seqsplit/seqsplit__.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/seqsplit/ID2S_Chunk_Data.hpp>
#include <objects/seqsplit/ID2S_Chunk_Info.hpp>
#include <objects/seqsplit/ID2S_Chunk_Content.hpp>
#include <objects/seqsplit/ID2S_Seq_annot_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_data_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_map_Info.hpp>
#include <objects/seqsplit/ID2S_Seq_loc.hpp>
#include <objects/seqsplit/ID2S_Gi_Range.hpp>
#include <objects/seqsplit/ID2S_Gi_Interval.hpp>
#include <objects/seqsplit/ID2S_Interval.hpp>
#include <objects/seqsplit/ID2S_Seq_id_Interval.hpp>
#include <objects/seqsplit/ID2S_Seq_id_Ints.hpp>
#include <objects/seqsplit/ID2S_Bioseq_Ids.hpp>
#include <objects/seqsplit/ID2S_Bioseq_set_Ids.hpp>
#include <objects/seqsplit/ID2S_Sequence_Piece.hpp>
#include <objects/seq/Seq_literal.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <serial/exception.hpp>
#include <serial/objistr.hpp>
#include <serial/objostr.hpp>

#include <gtest/gtest.h>

#include "objects_test_util.hpp"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

using namespace vorn;
using namespace vorn::objects;

// A class added to the module or registered out of place fails here, because the exact count, both
// ends and the sort order are all checked.
TEST(SeqSplitModule, RegistersTheNonAliasTypesInClassNameOrder)
{
    VORN_Seq_split_RegisterModuleClasses();
    std::vector<std::string> order = objects_test::RegisteredClasses("seqsplit/seqsplit__.cpp");
    // ASSERT stops the test here, so front() and back() are not called on an empty list.
    ASSERT_EQ(24u, order.size());
    EXPECT_EQ("CID2S_Bioseq_Ids", order.front());
    EXPECT_EQ("CID2S_Split_Info", order.back());
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    // An alias that did get registered is named in the failure message through the streamed
    // string.
    for (const char* alias : {"CID2S_Chunk_Id", "CID2S_Seq_data_Info", "CID2S_Seq_map_Info"}) {
        EXPECT_EQ(order.end(), std::find(order.begin(), order.end(), alias)) << alias;
    }
}

// Absent and present-but-empty have to stay distinct: the chunk list comes back empty, while the
// two optional members come back unset.
TEST(SeqSplitModule, EmptySplitInfoRoundTrips)
{
    CID2S_Split_Info info;
    // Called for its side effect alone. It touches the chunk list without adding anything, and the
    // returned reference is dropped.
    info.SetChunks();
    std::string text = objects_test::Write(info);
    CID2S_Split_Info back;
    objects_test::Read(text, back);
    EXPECT_TRUE(back.GetChunks().empty());
    EXPECT_FALSE(back.IsSetSkeleton());
    EXPECT_FALSE(back.IsSetBioseqs_info());
    EXPECT_EQ(text, objects_test::Write(back));
    // The copy was read from text but is also compared in binary, so a difference that the text
    // form does not show would still be caught.
    EXPECT_EQ(objects_test::Write(info, eSerial_AsnBinary), objects_test::Write(back, eSerial_AsnBinary));
}

TEST(SeqSplitModule, DefaultedLengthsAndCountsAreOne)
{
    // read without the defaulted member, each names exactly one
    CID2S_Gi_Range range;
    objects_test::Read("ID2S-Gi-Range ::= { start 10 }", range);
    EXPECT_EQ(10, range.GetStart());
    EXPECT_EQ(1, range.GetCount());
    // An explicit 0 must stay 0. The default belongs to a missing member, not to a zero value, and
    // the same object is reused, so the earlier count of 1 must be overwritten too.
    objects_test::Read("ID2S-Gi-Range ::= { start 10, count 0 }", range);
    EXPECT_EQ(0, range.GetCount());

    CID2S_Interval interval;
    objects_test::Read("ID2S-Interval ::= { start 7 }", interval);
    EXPECT_EQ(7u, interval.GetStart());
    EXPECT_EQ(1u, interval.GetLength());

    CID2S_Gi_Interval gi_interval;
    // Nothing has been read into this object, yet the length already answers with its default. The
    // gi and the start have no default, so their getters throw instead of returning a zero that
    // could pass for a real value.
    EXPECT_EQ(1u, gi_interval.GetLength());
    EXPECT_THROW(gi_interval.GetGi(), CUnassignedMember);
    EXPECT_THROW(gi_interval.GetStart(), CUnassignedMember);

    CID2S_Seq_id_Interval id_interval;
    EXPECT_EQ(1, id_interval.GetLength());
    // The identifier is an object of its own, so its getter returns an unselected choice where a
    // plain unset member would throw.
    EXPECT_EQ(CSeq_id::e_not_set, id_interval.GetSeq_id().Which());
    id_interval.SetStart(-5);   // signed here
    id_interval.SetLength(4);
    // Reset() has to bring the length back to the default of 1, neither 0 nor the 4 just set, and
    // has to forget the start.
    id_interval.Reset();
    EXPECT_EQ(1, id_interval.GetLength());
    EXPECT_FALSE(id_interval.IsSetStart());

    CID2S_Seq_id_Ints ints;
    EXPECT_EQ(CSeq_id::e_not_set, ints.GetSeq_id().Which());
}

TEST(SeqSplitModule, IdSetsEncodeAsTheBareList)
{
    CID2S_Bioseq_set_Ids sets;
    // The values go in unsorted and include a zero, so the expected text also shows that order is
    // kept and zero is not dropped.
    sets.Set().push_back(3);
    sets.Set().push_back(0);
    // The numbers stand directly inside the braces; a member name around the list would break the
    // match.
    EXPECT_EQ("ID2S-Bioseq-set-Ids ::= {\n  3,\n  0\n}\n", objects_test::Write(sets));

    CID2S_Bioseq_Ids ids;
    // One list mixes two variants of the identifier choice, so each element is checked through the
    // getter of its own variant.
    objects_test::Read("ID2S-Bioseq-Ids ::= { gi 5, gi-range { start 20, count 3 } }", ids);
    ASSERT_EQ(2u, ids.Get().size());
    EXPECT_EQ(5, ids.Get().front()->GetGi());
    EXPECT_EQ(3, ids.Get().back()->GetGi_range().GetCount());
    CID2S_Bioseq_Ids empty;
    // Empty braces are valid input and leave an empty list instead of raising an error.
    objects_test::Read("ID2S-Bioseq-Ids ::= { }", empty);
    EXPECT_TRUE(empty.Get().empty());
}

TEST(SeqSplitModule, AnnotInfoKeepsItsNullMembers)
{
    CID2S_Seq_annot_Info info;
    // A NULL member carries no value, so its presence is all there is to keep. The feat member is
    // left out to show that absence is kept as well.
    objects_test::Read("ID2S-Seq-annot-Info ::= { name \"SNP\", align NULL, graph NULL,"
           " seq-loc whole-gi 9 }", info);
    EXPECT_TRUE(info.IsSetAlign());
    EXPECT_TRUE(info.IsSetGraph());
    EXPECT_FALSE(info.IsSetFeat());
    CID2S_Seq_annot_Info back;
    objects_test::Read(objects_test::Write(info), back);
    EXPECT_TRUE(back.IsSetAlign());
    EXPECT_TRUE(back.IsSetGraph());
    EXPECT_EQ(objects_test::Write(info), objects_test::Write(back));

    CID2S_Seq_annot_Info no_loc;
    // The location has no default, so asking for it before it is set throws.
    EXPECT_THROW(no_loc.GetSeq_loc(), CUnassignedMember);
}

TEST(SeqSplitModule, LocationAliasesReadAsLocationsOfTheirOwnClass)
{
    // The same body is read under three type names, so only the name in front of it differs
    // between the reads.
    const char* body = "whole-seq-id local str \"chr1\"";
    CID2S_Seq_data_Info data;
    objects_test::Read(std::string("ID2S-Seq-data-Info ::= ") + body, data);
    CID2S_Seq_map_Info map;
    objects_test::Read(std::string("ID2S-Seq-map-Info ::= ") + body, map);
    CID2S_Seq_loc loc;
    objects_test::Read(std::string("ID2S-Seq-loc ::= ") + body, loc);
    // This array compiles only because both alias classes derive from CID2S_Seq_loc, which lets
    // code written for a location take them too.
    const CID2S_Seq_loc* read[] = {&data, &map, &loc};
    for (const CID2S_Seq_loc* l : read) {
        EXPECT_EQ(CID2S_Seq_loc::e_Whole_seq_id, l->Which());
    }
    // Although used through the base class, the object must report the type information of its own
    // class.
    EXPECT_EQ(CID2S_Seq_data_Info::GetTypeInfo(), data.GetThisTypeInfo());
    EXPECT_NE(CID2S_Seq_loc::GetTypeInfo(), data.GetThisTypeInfo());

    // sets nest; an empty set names nothing
    objects_test::Read("ID2S-Seq-loc ::= loc-set { loc-set { loc-set { } }, whole-gi 4 }", loc);
    // The outer set has two elements. Its first element is a set holding one empty set, which the
    // next check reaches by two front() calls.
    ASSERT_EQ(2u, loc.GetLoc_set().size());
    EXPECT_TRUE(loc.GetLoc_set().front()->GetLoc_set().front()->GetLoc_set().empty());
    CID2S_Seq_loc back;
    objects_test::Read(objects_test::Write(loc), back);
    EXPECT_EQ(objects_test::Write(loc), objects_test::Write(back));

    // The selected variant is the set, so this throws even though an element inside the set is
    // whole-gi 4.
    EXPECT_THROW(loc.GetWhole_gi(), CInvalidChoiceSelection);
}

TEST(SeqSplitModule, ChunkDataPlaceStartsUnselectedAndPiecesKeepOrder)
{
    CID2S_Chunk_Data data;
    EXPECT_EQ(CID2S_Chunk_Data::C_Id::e_not_set, data.GetId().Which());
    // Reading a variant of an unselected place throws, so a missing place cannot be mistaken for
    // gi 0.
    EXPECT_THROW(data.GetId().GetGi(), CInvalidChoiceSelection);
    EXPECT_FALSE(data.IsSetAssembly());
    data.SetAssembly();
    EXPECT_TRUE(data.IsSetAssembly());   // present though empty

    CID2S_Chunk chunk;
    objects_test::Read("ID2S-Chunk ::= { data { { id seq-id local id 1,"
           " seq-data { { start 200, data { { length 2 }, { length 3 } } },"
           "            { start 100, data { { length 1 } } } } } } }", chunk);
    // The reference points into the chunk, which has to outlive it.
    const CID2S_Chunk_Data& element = *chunk.GetData().front();
    ASSERT_EQ(2u, element.GetSeq_data().size());
    // The piece at 200 is listed before the one at 100, so finding 200 first proves that pieces
    // are not sorted by start.
    EXPECT_EQ(200u, element.GetSeq_data().front()->GetStart());
    EXPECT_EQ(3u, element.GetSeq_data().front()->GetData().back()->GetLength());
    CID2S_Chunk back;
    // The trip goes through binary and the comparison is made in text, so a lost or reordered
    // piece would show as differing text.
    objects_test::Read(objects_test::Write(chunk, eSerial_AsnBinary), back, eSerial_AsnBinary);
    EXPECT_EQ(objects_test::Write(chunk), objects_test::Write(back));
}

TEST(SeqSplitModule, SplitInfoAndChunkRoundTripInEveryFormat)
{
    CID2S_Split_Info info;
    // The value fills many optional members and nests several kinds of location in one set, so a
    // format that mishandles one of them fails the comparison below.
    objects_test::Read("ID2S-Split-Info ::= { bioseqs-info { { info { gap-count 2, seq-map-has-ref TRUE },"
           " bioseqs { gi 5, seq-id local str \"q\", gi-range { start 9, count 2 } } } },"
           " chunks { { id 1, content {"
           "  seq-descr { type-mask 3, bioseq-sets { 1 } },"
           "  seq-annot { name \"SNP\", feat { { type 8, subtypes { 1, 2 } } },"
           "   seq-loc loc-set { gi-interval { gi 5, start 10, length 4 },"
           "   seq-id-ints { seq-id local str \"q\", ints { { start 1 }, { start 7, length 2 } } },"
           "   whole-gi-range { start 3 }, gi-ints { gi 4, ints { { start 0 } } } } },"
           "  seq-assembly { bioseqs { gi 5 } },"
           "  seq-map whole-gi 5, seq-data seq-id-interval { seq-id local str \"q\", start 0, length 9 },"
           "  seq-annot-place { name \"x\", bioseqs { gi 5 } },"
           "  bioseq-place { { bioseq-set 1, seq-ids { gi 6 } } },"
           "  feat-ids { { feat-types { { type 1 } }, local-ids { 4, 2 }, local-str-ids { \"a\" } } } } } } }",
           info);
    CID2S_Chunk chunk;
    // The empty bioseqs and seq-map lists are deliberate: each format has to cope with a list that
    // is present but has no elements.
    objects_test::Read("ID2S-Chunk ::= { data { { id bioseq-set 1, bioseqs { } },"
           " { id gi 5, seq-map { }, seq-data { { start 0, data { { length 3 } } } } } } }", chunk);
    const CSerialObject* objects[] = {&info, &chunk};
    for (const CSerialObject* obj : objects) {
        for (ESerialDataFormat f : {eSerial_AsnText, eSerial_AsnBinary, eSerial_Xml, eSerial_Json}) {
            // The type information creates an object of the same class as the original, so one
            // loop serves both types. The CRef owns the new object.
            CRef<CSerialObject> back(static_cast<CSerialObject*>(obj->GetThisTypeInfo()->Create()));
            std::string data = objects_test::Write(*obj, f);
            // The stream reads from the string's buffer. The string is declared first and so is
            // destroyed after the stream.
            std::unique_ptr<CObjectIStream> is(
                CObjectIStream::CreateFromBuffer(f, data.data(), data.size()));
            is->Read(back.GetPointer(), back->GetThisTypeInfo());
            // Each format is compared with its own first output, and the format number is added to
            // the failure message.
            EXPECT_EQ(data, objects_test::Write(*back, f)) << f;
        }
    }
}
