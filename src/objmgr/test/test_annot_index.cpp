// The entry's annotation index: records and keys of a Seq-annot's
// objects, location maps of every alignment layout, orphan ids, names,
// edits after indexing, and the first build racing from several threads.

#include "test_data_loader.hpp"
#include "split_test_loader.hpp"
#include "post_catcher.hpp"

#include <objmgr/impl/annot_object.hpp>
#include <objmgr/annot_selector.hpp>
#include <objmgr/impl/annot_type_index.hpp>
#include <objmgr/impl/bioseq_info.hpp>
#include <objmgr/impl/data_source.hpp>
#include <objmgr/impl/seq_annot_info.hpp>
#include <objmgr/impl/tse_info.hpp>
#include <objmgr/impl/tse_chunk_info.hpp>
#include <objmgr/impl/tse_split_info.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objects/seqalign/Seq_align.hpp>
#include <objects/seqfeat/Seq_feat.hpp>
#include <objects/general/Object_id.hpp>
#include <corelib/vorndiag.hpp>
#include <serial/objistr.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vorn;
using namespace vorn::objects;
using namespace vorn::objects::testing;

namespace {

// Parses ASN.1 text into a new object of type T. The text must open with the type's header, such
// as "Seq-feat ::= ", and the braces must balance, since the reader works from the whole buffer.
template<class T>
CRef<T> Read(const std::string& text)
{
    CRef<T> obj(new T);
    std::unique_ptr<CObjectIStream> in(
        CObjectIStream::CreateFromBuffer(eSerial_AsnText, text.data(), text.size()));
    // The object supplies its own type info, which lets one template serve both the Seq-feat and
    // the Seq-align callers.
    in->Read(obj.GetPointer(), obj->GetThisTypeInfo());
    return obj;
}

using post_catcher::CPostCatcher;

// An entry of one protein "a" of 300 residues with one Seq-annot.
std::string EntryText(const std::string& annot)
{
    // The annot text lands between the braces of the annot set. A caller can therefore pass
    // several Seq-annots separated by commas, and each becomes a separate annot of "a".
    return "Seq-entry ::= seq { id { local str \"a\" }, "
           "inst { repr raw, mol aa, length 300 }, annot { " + annot + " } }";
}

// The extra text is spliced in between the data and the location, so it must begin with its own
// comma, as ", partial TRUE" does.
std::string Region(const std::string& loc, const std::string& extra = "")
{
    return "{ data region \"r\"" + extra + ", location " + loc + " }";
}

// The head goes before the data field and must end with a comma, as "desc { name \"N\" }, " does.
// An empty head gives an annot without id or descriptors.
std::string Ftable(const std::string& feats, const std::string& head = "")
{
    return "{ " + head + "data ftable { " + feats + " } }";
}

// Builds the entry outside a data source and leaves it unindexed. A test that looks up keys has to
// call UpdateAnnotIndex first.
CRef<CTSE_Info> MakeTse(const std::string& annot)
{
    return CRef<CTSE_Info>(new CTSE_Info(*ReadEntry(EntryText(annot)), 0));
}

// Needs an entry that is a single Bioseq with at least one annot, because front() on an empty list
// is undefined. The cast drops the const of the list's element so that tests can edit the annot in
// place.
CSeq_annot_Info& FirstAnnot(CTSE_Info& tse)
{
    return const_cast<CSeq_annot_Info&>(*tse.GetSeq().GetAnnot().front());
}

// Looks the id up under one annotation name, the unnamed one by default. The result is null when
// nothing is indexed for that pair, and the tests use this to check that a key is absent.
const SIdAnnotObjs* Objs(const CTSE_Info& tse, const std::string& id,
                         const CAnnotName& name = CAnnotName())
{
    return tse.x_GetIdObjects(name, Id(id));
}

/// Every (range, flags, location index) stored for the id, in index order.
struct SEntry {
    // The end is exclusive: a location from 100 to 149 is stored as 100 and 150. An open end is
    // 0xFFFFFFFF.
    TSeqPos from, to_open;
    // The flags hold the strand in their low bits, 2 for minus and 3 for both, combined with the
    // fIndex_ bits. The location index is 0 for a key from the location and 1 for one from the
    // product.
    int flags, loc_index;
    bool operator==(const SEntry& e) const
    {
        return from == e.from && to_open == e.to_open && flags == e.flags &&
            loc_index == e.loc_index;
    }
};

// Flattens the three levels of the index: the slots by annotation type, the length classes within
// a slot, and the ranges within a class. A null argument gives an empty vector, so a failed lookup
// shows up as a plain mismatch.
std::vector<SEntry> Entries(const SIdAnnotObjs* objs, std::vector<TSeqPos>* classes = 0)
{
    std::vector<SEntry> ret;
    if (!objs) {
        return ret;
    }
    for (size_t t = 0; t < objs->x_GetRangeMapCount(); ++t) {
        const CRangeMultimap* rmap = objs->x_GetRangeMap(t);
        // A slot whose range map was not created is null and has to be skipped.
        if (!rmap) continue;
        for (const auto& level : *rmap) {
            // One value is pushed per length class of a slot, not per entry, so two ranges of the
            // same class add it once.
            if (classes) classes->push_back(level.first);
            for (const auto& entry : level.second) {
                ret.push_back(SEntry{ entry.first.GetFrom(), entry.first.GetToOpen(),
                                      entry.second.m_IndexFlags,
                                      entry.second.m_LocationIndex });
            }
        }
    }
    return ret;
}

// GoogleTest uses this operator to print the entries when two vectors differ; without it a failure
// would show raw bytes.
std::ostream& operator<<(std::ostream& out, const SEntry& e)
{
    return out << "[" << e.from << "," << e.to_open << ") flags " << e.flags
               << " loc " << e.loc_index;
}

} // namespace

// Each case indexes one feature in a fresh entry and compares its full key on "a" together with
// the length class it was filed under. The last lines check where the classes change.
TEST(AnnotIndex, FeatureKeysAndLengthClasses)
{
    struct SCase {
        const char* what;
        std::string feat;
        std::vector<SEntry> on_a;
        // A class is named by its upper value. A range of 50 residues falls in 63, one of 64 in
        // 127, and a range with an open end goes into 0xFFFFFFFF.
        TSeqPos length_class;
    } cases[] = {
        // no strand counts as both
        { "50 long", Region("int { from 100, to 149, id local str \"a\" }"),
          { { 100, 150, 3, 0 } }, 63 },
        { "64 long on minus", Region("int { from 0, to 63, strand minus, id local str \"a\" }"),
          { { 0, 64, 2, 0 } }, 127 },
        { "partial", Region("int { from 5, to 9, id local str \"a\" }", ", partial TRUE"),
          { { 5, 10, 3 | SAnnotObject_Index::fIndex_Partial, 0 } }, 63 },
        // the piece on a continues on b: open at its end
        { "on two ids", Region("mix { int { from 1, to 2, id local str \"a\" }, "
                               "int { from 3, to 4, id local str \"b\" } }"),
          { { 1, 0xFFFFFFFF, 3 | SAnnotObject_Index::fIndex_MultiId, 0 } }, 0xFFFFFFFF },
        { "with a product", "{ data region \"r\", product whole local str \"p\", "
                            "location int { from 7, to 8, id local str \"a\" } }",
          { { 7, 9, 3, 0 } }, 63 },
    };
    for (const auto& c : cases) {
        CRef<CTSE_Info> tse = MakeTse(Ftable(c.feat));
        tse->UpdateAnnotIndex();
        std::vector<TSeqPos> classes;
        EXPECT_EQ(c.on_a, Entries(Objs(*tse, "lcl|a"), &classes)) << c.what;
        // One feature with one key on "a" fills one class. The assertion must hold before
        // classes[0] is read.
        ASSERT_EQ(1u, classes.size()) << c.what;
        EXPECT_EQ(c.length_class, classes[0]) << c.what;
    }
    EXPECT_EQ(63u, CRangeMultimap::GetLengthClass(1));
    // 64 is the first length past class 63, and 128 below is the first past class 127.
    EXPECT_EQ(127u, CRangeMultimap::GetLengthClass(64));
    EXPECT_EQ(255u, CRangeMultimap::GetLengthClass(128));
}

// The three features have one, two and two keys: a plain location, a location on two ids, and a
// location with a product. This shows which keys stay inside the object's own record and which go
// to the shared key list.
TEST(AnnotIndex, SingleKeysInlineSeveralInTheList)
{
    CRef<CTSE_Info> tse = MakeTse(Ftable(
        Region("int { from 1, to 2, id local str \"a\" }") + ", " +
        Region("mix { int { from 1, to 2, id local str \"a\" }, "
               "int { from 3, to 4, id local str \"b\" } }") + ", " +
        "{ data region \"r\", product whole local str \"p\", "
        "location int { from 7, to 8, id local str \"a\" } }"));
    tse->UpdateAnnotIndex();
    const SAnnotObjectsIndex& store = FirstAnnot(*tse).x_GetObjectStore();
    // The key positions below are filled in by indexing, so the store must already be marked as
    // indexed here.
    ASSERT_TRUE(store.IsIndexed());
    ASSERT_EQ(3u, store.GetObjectInfos().size());
    EXPECT_TRUE(store.GetObjectInfos()[0].HasSingleKey());
    EXPECT_FALSE(store.GetObjectInfos()[1].HasSingleKey());
    // The first object keeps its key inline and takes no place in the list, so the second one
    // starts at 0 and covers positions 0 and 1.
    EXPECT_EQ(0u, store.GetObjectInfos()[1].GetKeysBegin());
    EXPECT_EQ(2u, store.GetObjectInfos()[1].GetKeysEnd());
    // Two keys of the second object plus two of the third make 4; the inline key of the first is
    // not counted.
    EXPECT_EQ(4u, store.GetObjectKeys().size());
    // Capacity equal to size means that the list carries no spare room once indexing is done.
    EXPECT_EQ(store.GetObjectKeys().capacity(), store.GetObjectKeys().size());

    // the product key has location index 1
    std::vector<SEntry> on_p = Entries(Objs(*tse, "lcl|p"));
    ASSERT_EQ(1u, on_p.size());
    EXPECT_EQ(1, on_p[0].loc_index);

    // two objects on one range: both kept, the later after the earlier
    std::vector<SEntry> on_a = Entries(Objs(*tse, "lcl|a"));
    // Each of the three features has one key on "a".
    ASSERT_EQ(3u, on_a.size());
    int multi = 0;
    for (const auto& entry : on_a) {
        // Adds 1 for an entry that carries the flag. The feature located on both "a" and "b" has
        // it; the one that merely has a product on "p" does not, hence the total of 1.
        multi += (entry.flags & SAnnotObject_Index::fIndex_MultiId) != 0;
    }
    EXPECT_EQ(1, multi);
}

// The entry's only Bioseq is "a", so gi 5 is an orphan. The annot on gi 5 is unnamed and the one
// on "a" is named "N", which keeps the two ids under different names.
TEST(AnnotIndex, OrphanIdsFlagsAndNames)
{
    CRef<CTSE_Info> tse = MakeTse(
        Ftable(Region("int { from 1, to 2, id gi 5 }")) + ", " +
        Ftable(Region("int { from 1, to 2, id local str \"a\" }"), "desc { name \"N\" }, "));
    // Without an index the entry reports no annotations, even though the Seq-annots are already
    // attached.
    EXPECT_FALSE(tse->HasAnnot(CAnnotName()));
    tse->UpdateAnnotIndex();
    EXPECT_TRUE(tse->HasUnnamedAnnot());
    EXPECT_TRUE(tse->HasNamedAnnot("N"));
    EXPECT_TRUE(Objs(*tse, "gi|5"));
    EXPECT_TRUE(Objs(*tse, "lcl|a", CAnnotName("N")));
    // Lookup by name is exact: the feature on "a" belongs to "N" and does not turn up among the
    // unnamed ones.
    EXPECT_FALSE(Objs(*tse, "lcl|a"));

    const CTSE_Info::TIdAnnotInfo& ids = tse->x_GetIdAnnotInfo();
    ASSERT_EQ(2u, ids.size());
    // An id is an orphan when the entry has annotations on it but no Bioseq with that id.
    EXPECT_TRUE(ids.at(Id("gi|5")).m_Orphan);
    EXPECT_FALSE(ids.at(Id("lcl|a")).m_Orphan);
    // The flag is set because "a", a local id, carries an annotation. Masking leaves the other
    // flag bits out of the comparison.
    EXPECT_EQ(CTSE_Info::fIndexedId_NotGi, tse->x_GetAnnotIdFlags() & CTSE_Info::fIndexedId_NotGi);

    CRef<CTSE_Info> gi_only = MakeTse(Ftable(Region("int { from 1, to 2, id gi 5 }")));
    gi_only->UpdateAnnotIndex();
    // The Bioseq here still has the local id "a", but the flags stay 0 because they reflect the
    // annotated ids and not the ids of the sequences.
    EXPECT_EQ(0, gi_only->x_GetAnnotIdFlags());

    std::vector<CSeq_id_Handle> annot_ids;
    tse->GetAnnotIds(annot_ids);
    // The ids are collected over both names: gi 5 from the unnamed annot and "a" from "N".
    EXPECT_EQ(2u, annot_ids.size());
}

// The cases set the possible sources of a name against each other. The entry's own name beats the
// descriptor, an accession with its version beats the descriptor too, and a zoom level is appended
// to a name but does not make one.
TEST(AnnotIndex, AnnotationSetNames)
{
    struct SCase {
        const char* what;
        std::string head;
        std::string tse_name;
        bool named;
        // For the zoom case the parts add up as accession "A", version 3 and level 10, giving
        // "A.3@@10".
        std::string name;
    } cases[] = {
        { "other id with version and a name descriptor",
          "id { other { accession \"A\", version 3 } }, desc { name \"N\" }, ", "", true, "A.3" },
        { "name descriptor", "desc { name \"N\" }, ", "", true, "N" },
        { "entry's own name wins", "desc { name \"N\" }, ", "T", true, "T" },
        { "zoom level", "id { other { accession \"A\", version 3 } }, desc { user { "
          "type str \"AnnotationTrack\", data { { label str \"ZoomLevel\", data int 10 } } } }, ",
          "", true, "A.3@@10" },
        { "zoom without a name", "desc { user { type str \"AnnotationTrack\", "
          "data { { label str \"ZoomLevel\", data int 10 } } } }, ", "", false, "" },
    };
    for (const auto& c : cases) {
        // The entry starts out empty so that its name can be set before the Seq-entry is attached
        // and its annots work out their names.
        CRef<CTSE_Info> tse(new CTSE_Info);
        if (!c.tse_name.empty()) {
            tse->SetName(CAnnotName(c.tse_name));
        }
        tse->SetSeq_entry(*ReadEntry(EntryText(
            Ftable(Region("int { from 1, to 2, id local str \"a\" }"), c.head))));
        // The name is read without building the index, so it is already settled when the entry has
        // been attached.
        const CAnnotName& name = FirstAnnot(*tse).GetName();
        EXPECT_EQ(c.named, name.IsNamed()) << c.what;
        EXPECT_EQ(c.name, name.GetName()) << c.what;
    }
}

// Indexes first and edits afterwards, so the changes have to reach the live index, the slots of
// the annot and the Seq-annot object together. The steps build on one another: index 2 is removed,
// 3 is added, 2 is filled again, and 0 is replaced twice.
TEST(AnnotIndex, EditsAfterIndexing)
{
    CRef<CTSE_Info> tse = MakeTse(Ftable(
        Region("int { from 1, to 2, id local str \"a\" }") + ", " +
        Region("int { from 3, to 4, id local str \"a\" }") + ", " +
        Region("int { from 5, to 6, id local str \"b\" }")));
    tse->UpdateAnnotIndex();
    CSeq_annot_Info& annot = FirstAnnot(*tse);

    // removing the only object on b forgets the id
    annot.Remove(2);
    // The feature was the last thing indexed on "b", so both the lookup and the id's record must
    // go.
    EXPECT_FALSE(Objs(*tse, "lcl|b"));
    EXPECT_EQ(0u, tse->x_GetIdAnnotInfo().count(Id("lcl|b")));
    // The Seq-annot itself also loses the element: 3 features minus 1.
    EXPECT_EQ(2u, annot.x_GetObject().GetData().GetFtable().size());

    // an added object gets the next index and its keys at once, partial
    // flag excepted
    CRef<CSeq_feat> feat = Read<CSeq_feat>(
        "Seq-feat ::= { data region \"n\", partial TRUE, "
        "location int { from 10, to 19, strand minus, id local str \"a\" } }");
    // The new object gets 3, not the freed 2. Indexes given out earlier keep their meaning after a
    // removal.
    EXPECT_EQ(3, annot.Add(*feat));
    // The count includes the removed slot, so it is 4 while 3 objects are live.
    EXPECT_EQ(4u, annot.x_GetAnnotCount());
    std::vector<SEntry> on_a = Entries(Objs(*tse, "lcl|a"));
    EXPECT_EQ(3u, on_a.size());
    // The new range starts at 10, behind those at 1 and 3 in the same class, so it is the last
    // entry. Its flags are the minus strand alone, although the feature is partial.
    EXPECT_EQ(2, on_a.back().flags);

    // replacing the removed index puts the feature back before the next
    // live object's element
    CRef<CSeq_feat> back = Read<CSeq_feat>(
        "Seq-feat ::= { data region \"z\", location int { from 50, to 59, id local str \"b\" } }");
    annot.Replace(2, *back);
    EXPECT_TRUE(Objs(*tse, "lcl|b"));
    const CSeq_annot::TData::TFtable& ftable = annot.x_GetObject().GetData().GetFtable();
    ASSERT_EQ(4u, ftable.size());
    // The list now holds the objects 0, 1, 2 and 3 in that order. Two steps from the beginning
    // reach the restored one, and the feature added as index 3 stays at the back.
    EXPECT_EQ(back.GetPointer(), (++++ftable.begin())->GetPointer());
    EXPECT_EQ(feat.GetPointer(), ftable.back().GetPointer());

    // a comment change keeps the entries, a location change moves them
    CRef<CSeq_feat> commented = Read<CSeq_feat>(
        "Seq-feat ::= { data region \"r\", comment \"c\", "
        "location int { from 1, to 2, id local str \"a\" } }");
    annot.Replace(0, *commented);
    // Entries compare by range, flags and location index, not by object, so a new feature with the
    // same location gives an equal list.
    EXPECT_EQ(Entries(Objs(*tse, "lcl|a")), on_a);
    CRef<CSeq_feat> moved = Read<CSeq_feat>(
        "Seq-feat ::= { data region \"r\", location int { from 200, to 201, id local str \"a\" } }");
    annot.Replace(0, *moved);
    // The entry at 1 is gone and one from 200 to 202 has taken its place, now sorted behind the
    // one at 10.
    EXPECT_NE(Entries(Objs(*tse, "lcl|a")), on_a);

    // an index this node never gave is refused
    EXPECT_THROW(annot.Remove(7), CObjMgrException);
    // A negative index is refused as well, so the check covers both ends of the range.
    EXPECT_THROW(annot.Update(-1), CObjMgrException);
    // An annot holds one kind of data. This one is a feature table, so adding an alignment must
    // throw.
    CRef<CSeq_align> align(new CSeq_align);
    EXPECT_THROW(annot.Add(*align), CObjMgrException);
}

TEST(AnnotIndex, EmptyRegionIsPostedAndSkipped)
{
    // Set up before the entry is made and indexed, so that a message posted by either step is
    // there for Take.
    CPostCatcher posts;
    CRef<CTSE_Info> tse = MakeTse(Ftable(Region("mix { empty local str \"e\", "
                                                "int { from 1, to 2, id local str \"a\" } }")));
    tse->UpdateAnnotIndex();
    // The empty part of the mix is dropped on its own; the interval on "a" beside it is still
    // indexed.
    EXPECT_EQ(1u, Entries(Objs(*tse, "lcl|a")).size());
    EXPECT_FALSE(Objs(*tse, "lcl|e"));
    bool found = false;
    // Other posts are tolerated; one with the right code, subcode and opening words is enough. The
    // 16 is the length of "Empty region in ", and the text after it is not compared.
    for (const auto& post : posts.Take()) {
        if (post.code == 1204 && post.subcode == 1 &&
            post.text.compare(0, 16, "Empty region in ") == 0) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

namespace {

// One range of one location map of an alignment. Here the end is inclusive, unlike in SEntry:
// start 0 with length 5 is 0 to 4.
struct SMapRange {
    size_t map;
    std::string id;
    TSeqPos from, to;
    bool operator==(const SMapRange& r) const
    {
        return map == r.map && id == r.id && from == r.from && to == r.to;
    }
};

std::ostream& operator<<(std::ostream& out, const SMapRange& r)
{
    return out << r.map << ":" << r.id << "[" << r.from << "," << r.to << "]";
}

// Runs the alignment code directly on a parsed alignment, without an entry or an index. The segs
// text may begin with the "dim" field, because it is inserted right after the type.
std::vector<SMapRange> AlignMaps(const std::string& segs, size_t& map_count)
{
    CRef<CSeq_align> align = Read<CSeq_align>("Seq-align ::= { type global, " + segs + " }");
    CAnnotObject_Info::TMaps maps;
    CAnnotObject_Info::x_ProcessAlign(maps, *align, 0);
    // The count is returned separately because a map without ranges would leave no trace in the
    // flat list.
    map_count = maps.size();
    std::vector<SMapRange> ret;
    for (size_t m = 0; m < maps.size(); ++m) {
        // The ids come in the order of the map's keys, which is not alphabetical: the disc case
        // expects "x" before "p" in map 0.
        for (const auto& entry : maps[m]) {
            for (const auto& range : entry.second) {
                ret.push_back(SMapRange{ m, entry.first.AsString(),
                                         range.first.GetFrom(), range.first.GetTo() });
            }
        }
    }
    return ret;
}

} // namespace

// Checks, for each layout, which row goes to which map, the ranges that result, and what is posted
// when the lists do not match the declared sizes.
TEST(AnnotIndex, AlignmentLayouts)
{
    struct SCase {
        const char* what;
        std::string segs;
        // Normally there is one map per row. In the sparse case both rows share "f" in map 0,
        // while "s" and "t" get maps 1 and 2, so there are 3.
        size_t maps;
        // Starts are listed segment by segment. In the dense-seg, starts 0,10 / 5,-1 / 8,20 with
        // lengths 5, 3 and 2 give x 0-4, 5-7 and 8-9, and y 10-14 and 20-21; the -1 is a gap and
        // adds nothing to y.
        std::vector<SMapRange> ranges;
        int subcode;     // 0: no post
    } cases[] = {
        { "dense-seg with a gap",
          "dim 2, segs denseg { dim 2, numseg 3, ids { local str \"x\", local str \"y\" }, "
          "starts { 0, 10, 5, -1, 8, 20 }, lens { 5, 3, 2 } }", 2,
          { { 0, "lcl|x", 0, 4 }, { 0, "lcl|x", 5, 7 }, { 0, "lcl|x", 8, 9 },
            { 1, "lcl|y", 10, 14 }, { 1, "lcl|y", 20, 21 } }, 0 },
        { "dense-seg without segments",
          "dim 2, segs denseg { dim 2, numseg 0, ids { local str \"x\", local str \"y\" }, "
          "starts { 0, 1, 2, 3 }, lens { } }", 0, {}, 6 },
        { "dense-diag with fewer ids",
          "dim 3, segs dendiag { { dim 3, ids { local str \"x\", local str \"y\" }, "
          "starts { 1, 2, 3 }, len 4 } }", 2,
          { { 0, "lcl|x", 1, 4 }, { 1, "lcl|y", 2, 5 } }, 1 },
        { "spliced", "segs spliced { product-id local str \"p\", genomic-id local str \"g\", "
          "product-type transcript, exons { "
          "{ product-start nucpos 0, product-end nucpos 9, genomic-start 100, genomic-end 109 }, "
          "{ product-start nucpos 10, product-end nucpos 19, genomic-start 200, genomic-end 209 }, "
          "{ product-start nucpos 20, product-end nucpos 29, genomic-start 300, genomic-end 309 } } }",
          2, { { 0, "lcl|p", 0, 9 }, { 0, "lcl|p", 10, 19 }, { 0, "lcl|p", 20, 29 },
               { 1, "lcl|g", 100, 109 }, { 1, "lcl|g", 200, 209 }, { 1, "lcl|g", 300, 309 } }, 0 },
        { "sparse of two rows",
          "segs sparse { master-id local str \"m\", rows { "
          "{ first-id local str \"f\", second-id local str \"s\", numseg 1, "
          "first-starts { 0 }, second-starts { 5 }, lens { 3 } }, "
          "{ first-id local str \"f\", second-id local str \"t\", numseg 1, "
          "first-starts { 10 }, second-starts { 7 }, lens { 2 } } } }", 3,
          { { 0, "lcl|f", 0, 2 }, { 0, "lcl|f", 10, 11 },
            { 1, "lcl|s", 5, 7 }, { 2, "lcl|t", 7, 8 } }, 0 },
        { "packed with short ids and lens",
          "dim 3, segs packed { dim 3, numseg 2, ids { local str \"x\", local str \"y\" }, "
          "starts { 0, 10, 20, 5, 15, 25 }, present '010101010101'H, lens { 4 } }", 2,
          { { 0, "lcl|x", 0, 3 }, { 1, "lcl|y", 10, 13 } }, 13 },
        // a spliced alignment after a wider one keeps the wider one's maps
        { "spliced inside disc after three rows",
          "segs disc { { type global, dim 3, segs dendiag { { dim 3, ids { local str \"x\", "
          "local str \"y\", local str \"z\" }, starts { 1, 2, 3 }, len 4 } } }, "
          "{ type global, segs spliced { product-id local str \"p\", "
          "genomic-id local str \"g\", product-type transcript, exons { "
          "{ product-start nucpos 0, product-end nucpos 9, genomic-start 100, "
          "genomic-end 109 } } } } }", 3,
          { { 0, "lcl|x", 1, 4 }, { 0, "lcl|p", 0, 9 },
            { 1, "lcl|y", 2, 5 }, { 1, "lcl|g", 100, 109 }, { 2, "lcl|z", 3, 6 } }, 0 },
    };
    // Short lists cut the work down to what they cover. The packed case declares 3 rows and 2
    // segments but has 2 ids and 1 length, so x gets 0-3 and y gets 10-13. The dense-diag case
    // likewise stops after two ids, with x at 1-4 and y at 2-5.
    for (const auto& c : cases) {
        // A new catcher per case keeps the posts of one layout out of the next one's check.
        CPostCatcher posts;
        size_t maps = 0;
        EXPECT_EQ(c.ranges, AlignMaps(c.segs, maps)) << c.what;
        // Inside a disc the parts share maps by row number: "p" joins "x" in map 0 and "g" joins
        // "y" in map 1. The three maps of the wider part remain.
        EXPECT_EQ(c.maps, maps) << c.what;
        std::vector<CPostCatcher::SPost> got = posts.Take();
        if (c.subcode) {
            // the first mismatch names the list; later ones may follow
            ASSERT_FALSE(got.empty()) << c.what;
            // Reading got[0] relies on the assertion above, which ends the test if nothing was
            // posted.
            EXPECT_EQ(1207, got[0].code) << c.what;
            EXPECT_EQ(c.subcode, got[0].subcode) << c.what;
        }
        else {
            // A layout whose lists agree must be processed without any message, including the ones
            // with gaps.
            EXPECT_TRUE(got.empty()) << c.what;
        }
    }
}

// An annot of locations says through its descriptors which kind of annotation it stands for. The
// user descriptor gives feature type 8 with subtype 255, meaning any subtype.
TEST(AnnotIndex, LocationObjectTypes)
{
    CRef<CTSE_Info> tse = MakeTse(
        "{ desc { region int { from 0, to 9, id local str \"a\" }, "
        "user { type str \"Seq-annot.data.ftable\", data { { label id 8, data int 255 } } }, "
        "user { type str \"Seq-annot.data.\", data { } } }, "
        "data locs { int { from 0, to 9, id local str \"a\" } } }");
    const CAnnotObject_Info& info = FirstAnnot(*tse).GetInfo(0);
    CAnnotObject_Info::TTypeIndexSet types;
    info.GetLocsTypes(types);
    // The descriptor whose type string ends right after "Seq-annot.data." names no kind and adds
    // no range, which leaves one.
    ASSERT_EQ(1u, types.size());
    EXPECT_EQ(CAnnotType_Index::GetFeatTypeRange(8), types[0]);

    CAnnotObject_Info::TMaps maps;
    info.GetMaps(maps);
    ASSERT_EQ(1u, maps.size());
    EXPECT_TRUE(maps[0].find(Id("lcl|a")) != maps[0].end());

    CAnnotObject_Info copy = info;
    // Resetting works on a copy, so the record held by the annot keeps its values. The lines below
    // give the values of an empty record: type 0, subtype 255 and index -1.
    copy.Reset();
    EXPECT_EQ(0, copy.GetAnnotType());
    EXPECT_EQ(255, copy.GetFeatSubtype());
    EXPECT_EQ(-1, copy.GetAnnotIndex());
}

// Eight threads ask for an index that nobody has built yet. Each must come back from
// UpdateAnnotIndex with the finished index, whichever thread did the building.
TEST(AnnotIndex, DataSourceFilesOrphansAndIndexesOnce)
{
    CRef<CDataSource> ds(new CDataSource);
    // The lock is held to the end of the test, which keeps the entry alive while the threads work
    // on a reference to it.
    CTSE_Lock lock = ds->AddTSE(MakeTse(Ftable(
        Region("int { from 1, to 2, id gi 5 }") + ", " +
        Region("int { from 3, to 4, id local str \"a\" }"))));
    const CTSE_Info& tse = *lock;
    // the first index build races from several threads; each sees it whole
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes its own element, and the vector does not
    // reallocate under them.
    std::vector<size_t> seen(8, 0);
    for (size_t t = 0; t < seen.size(); ++t) {
        // The loop counter is captured by value because it moves on while the thread runs. The
        // entry and the vector can be taken by reference, since both outlive the join.
        threads.emplace_back([&tse, &seen, t] {
            tse.UpdateAnnotIndex();
            // The lock is taken after the update and covers both the lookup and the walk, as the
            // returned pointers lead into the shared index.
            CMutexGuard guard(tse.GetAnnotLock());
            seen[t] = Entries(tse.x_GetIdObjects(CAnnotName(), Id("gi|5"))).size() +
                Entries(tse.x_GetIdObjects(CAnnotName(), Id("lcl|a"))).size();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t count : seen) {
        // One entry on gi 5 and one on "a" make 2; a thread that saw a half-built index would
        // report less.
        EXPECT_EQ(2u, count);
    }
    EXPECT_TRUE(tse.x_GetIdAnnotInfo().at(Id("gi|5")).m_Orphan);
    EXPECT_FALSE(tse.x_DirtyAnnotIndex());
}

// A chunk can announce annotations before its data is there. The index then holds a stub that
// points to the chunk, and building it must not fetch anything from the loader.
TEST(AnnotIndex, ChunkPlaceholdersIndexedBeforeTheChunkLoads)
{
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("split"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1,
        "ID2S-Split-Info ::= { chunks { "
        "  { id 2, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } } }, "
        "  skeleton seq { id { local str \"A\" }, inst { repr raw, mol aa, length 4, "
        "    seq-data iupacaa \"MKLV\" } } }",
        { {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", "
              "annots { { data align { } } } } } }"} });
    CTSE_Lock lock = loader->Load(1);
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock);
    CTSE_Chunk_Info& chunk = tse.GetSplitInfo().GetChunk(2);
    // Two announcements follow: unnamed alignments on "A" within a range, and alignments named
    // "named" on "B", given without a range.
    chunk.x_AddAnnotType(CAnnotName(), SAnnotTypeSelector(CSeq_annot::TData::e_Align),
                         Id("lcl|A"), CRange<TSeqPos>(0, 4));
    chunk.x_AddAnnotType(CAnnotName("named"), SAnnotTypeSelector(CSeq_annot::TData::e_Align),
                         Id("lcl|B"));

    CPostCatcher posts;
    // Comes after the announcements and before UpdateAnnotIndex, which is the step that has to
    // turn them into entries.
    chunk.x_EnableAnnotIndex();
    tse.UpdateAnnotIndex();
    EXPECT_FALSE(chunk.IsLoaded());
    // The loader counts its chunk requests; 0 shows that the stubs were made from the announced
    // types alone.
    EXPECT_EQ(0, loader->m_GetChunkCalls.load());

    CMutexGuard guard(tse.GetAnnotLock());
    const SIdAnnotObjs* on_a = tse.x_GetUnnamedIdObjects(Id("lcl|A"));
    ASSERT_TRUE(on_a);
    const CRangeMultimap* aligns = on_a->x_GetRangeMap(CAnnotType_Index::kAnnotIndex_Align);
    ASSERT_TRUE(aligns);
    // One length class is asserted first because the next line takes the first entry of the first
    // class.
    ASSERT_EQ(1u, aligns->size());
    const SAnnotObject_Index& index = aligns->begin()->second.begin()->second;
    EXPECT_TRUE(index.m_ObjectInfo->IsChunkStub());
    // The stub must lead back to this very chunk object, so the addresses are compared.
    EXPECT_EQ(&chunk, &index.m_ObjectInfo->GetChunk_Info());
    EXPECT_TRUE(tse.x_GetIdObjects(CAnnotName("named"), Id("lcl|B")));
    // No Bioseq in the entry has the id "B", so it counts as an orphan even with just a stub
    // behind it.
    EXPECT_TRUE(tse.x_GetIdAnnotInfo().at(Id("lcl|B")).m_Orphan);
    EXPECT_TRUE(posts.Take().empty());
}

// Matches ready objects against selectors, with one feature and one graph as samples. No index is
// needed, since the type is read from the object's own record.
TEST(AnnotIndex, SelectorMatchesObjectsByTheirOwnType)
{
    CRef<CTSE_Info> tse = MakeTse(Ftable(Region("int { from 1, to 2, id local str \"a\" }")));
    const CAnnotObject_Info& feat = FirstAnnot(*tse).GetInfo(0);
    CRef<CTSE_Info> graphs = MakeTse("{ data graph { { loc int { from 0, to 3, "
                                     "id local str \"a\" }, numval 4, graph int { max 1, "
                                     "min 0, axis 0, values { 0, 1, 0, 1 } } } } }");
    const CAnnotObject_Info& graph = FirstAnnot(*graphs).GetInfo(0);
    struct SCase {
        const char* what;
        SAnnotSelector sel;
        bool feat, graph;
    } cases[] = {
        { "everything", SAnnotSelector(CSeq_annot::TData::e_not_set), true, true },
        { "default: features", SAnnotSelector(), true, false },
        { "graphs", SAnnotSelector(CSeq_annot::TData::e_Graph), false, true },
        { "features", SAnnotSelector(CSeq_annot::TData::e_Ftable), true, false },
        { "alignments", SAnnotSelector(CSeq_annot::TData::e_Align), false, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.feat, c.sel.MatchType(feat)) << c.what;
        EXPECT_EQ(c.graph, c.sel.MatchType(graph)) << c.what;
    }
    SAnnotSelector by_type;
    by_type.SetFeatType(feat.GetFeatType());
    EXPECT_TRUE(by_type.MatchType(feat));
    // Picks a type that is sure to differ from the feature's: 1, or 2 if the feature already has
    // type 1.
    by_type.SetFeatType(Uint1(feat.GetFeatType() == 1 ? 2 : 1));
    EXPECT_FALSE(by_type.MatchType(feat));
}

TEST(AnnotIndex, TypeIndexesOfObjectsAndClippedRanges)
{
    CRef<CTSE_Info> tse = MakeTse(Ftable(Region("int { from 1, to 2, id local str \"a\" }")));
    CSeq_annot_Info& annot = FirstAnnot(*tse);
    SAnnotTypeSelector unknown;
    unknown.SetFeatSubtype(200);
    // Subtype 200 has no index of its own. An object with it falls back to the range of all
    // features, whereas the bare selector in the next check gives the empty range 0 to 0.
    CAnnotObject_Info odd(annot, 0, unknown);
    EXPECT_EQ(CAnnotType_Index::GetAnnotTypeRange(CSeq_annot::TData::e_Ftable),
              CAnnotType_Index::GetTypeIndex(odd));
    EXPECT_EQ(CAnnotType_Index::TIndexRange(0, 0), CAnnotType_Index::GetIndexRange(unknown));

    SIdAnnotObjs objs;
    // Asking for slot 4 creates the map and makes the table five slots long. The features begin at
    // slot 3, so their range is clipped to 3 up to, but not including, 5.
    objs.x_GetRangeMap(4);
    SAnnotTypeSelector features(CSeq_annot::TData::e_Ftable);
    EXPECT_EQ(CAnnotType_Index::TIndexRange(3, 5),
              CAnnotType_Index::GetIndexRange(features, objs));
    // Slot 4 was created but holds nothing, so cleaning leaves no map, and the result is true.
    EXPECT_TRUE(objs.x_CleanRangeMaps());
}

// The master consists of all of "part1" and a minus-strand piece of "part2", and the parts set
// supplies both Bioseqs. The segments are numbered in the order of the master's seg list.
TEST(AnnotIndex, MasterSegmentsOfASegmentedSet)
{
    CRef<CTSE_Info> tse(new CTSE_Info(*ReadEntry(
        "Seq-entry ::= set { class segset, seq-set { "
        "seq { id { local str \"master\" }, inst { repr seg, mol dna, ext seg { "
        "whole local str \"part1\", int { from 0, to 3, strand minus, id local str \"part2\" } } } }, "
        "set { class parts, seq-set { "
        "seq { id { local str \"part1\", gi 11 }, inst { repr raw, mol dna, length 4 } }, "
        "seq { id { local str \"part2\" }, inst { repr raw, mol dna, length 6 } } } } } }"), 0));
    CConstRef<CMasterSeqSegments> master = tse->GetMasterSeqSegments();
    ASSERT_TRUE(master);
    ASSERT_EQ(2, master->GetSegmentCount());
    EXPECT_EQ(Id("lcl|part1"), master->GetHandle(0));
    EXPECT_FALSE(master->GetMinusStrand(0));
    EXPECT_TRUE(master->GetMinusStrand(1));
    // every id of a segment's Bioseq names the segment
    EXPECT_EQ(0, master->FindSeg(Id("gi|11")));
    // A second call returns the same object, so the segments are worked out once and kept.
    EXPECT_EQ(master.GetPointer(), tse->GetMasterSeqSegments().GetPointer());

    CRef<CTSE_Info> plain = MakeTse(Ftable(Region("int { from 1, to 2, id local str \"a\" }")));
    // An entry that is a plain Bioseq has no segments, and the result is null.
    EXPECT_FALSE(plain->GetMasterSeqSegments());
}

// An entry with split info still finds a Bioseq or set by its id after the id has been withdrawn,
// while an ordinary entry throws.
TEST(AnnotIndex, SplitEntryKeepsWithdrawnBioseqsForItsChunks)
{
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("split-removed"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1,
        "ID2S-Split-Info ::= { chunks { "
        "  { id 2, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } } }, "
        "  skeleton set { id id 7, seq-set { seq { id { local str \"A\" }, "
        "    inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKLV\" } } } } }",
        { {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", "
              "annots { { data align { } } } } } }"} });
    CTSE_Lock lock = loader->Load(1);
    CTSE_Info& tse = const_cast<CTSE_Info&>(*lock);
    // Both references are taken while the ids are still registered; they are needed for the
    // withdrawal and for the comparison afterwards.
    CBioseq_Info& seq = tse.x_GetBioseq(Id("lcl|A"));
    CBioseq_set_Info& set = tse.x_GetBioseq_set(7);

    tse.x_ResetBioseqId(Id("lcl|A"), &seq);
    tse.x_ResetBioseq_setId(7, &set);
    // The public question says that the Bioseq is gone, although the internal lookup on the next
    // line still returns it.
    EXPECT_FALSE(tse.ContainsBioseq(Id("lcl|A")));
    EXPECT_EQ(&seq, &tse.x_GetBioseq(Id("lcl|A")));
    EXPECT_EQ(&set, &tse.x_GetBioseq_set(7));

    // without split info nothing withdrawn is kept
    CRef<CTSE_Info> plain = MakeTse(Ftable(Region("int { from 1, to 2, id local str \"a\" }")));
    CBioseq_Info& a = plain->x_GetBioseq(Id("lcl|a"));
    plain->x_ResetBioseqId(Id("lcl|a"), &a);
    EXPECT_THROW(plain->x_GetBioseq(Id("lcl|a")), CObjMgrException);
}

// One thread loads the chunk while five others update and read the index. The skeleton has one
// feature on "A" and the chunk brings a second.
TEST(AnnotIndex, ReadersRaceAChunkLoad)
{
    CRef<CSplitTestLoader> loader(new CSplitTestLoader("split-race"));
    CRef<CDataSource> ds(new CDataSource(*loader));
    loader->AddSplitBlob(1,
        "ID2S-Split-Info ::= { chunks { "
        "  { id 2, content { seq-annot-place { bioseqs { seq-id local str \"A\" } } } } }, "
        "  skeleton seq { id { local str \"A\" }, inst { repr raw, mol aa, length 4, "
        "    seq-data iupacaa \"MKLV\" }, annot { { data ftable { { data region \"r\", "
        "    location int { from 0, to 1, id local str \"A\" } } } } } } }",
        { {2, "ID2S-Chunk ::= { data { { id seq-id local str \"A\", annots { { data ftable { "
              "{ data region \"c\", location int { from 2, to 3, id local str \"A\" } } } } } } } }"} });
    CTSE_Lock lock = loader->Load(1);
    const CTSE_Info& tse = *lock;
    CTSE_Chunk_Info& chunk = const_cast<CTSE_Info&>(tse).GetSplitInfo().GetChunk(2);
    std::vector<std::thread> threads;
    std::vector<size_t> seen(6, 0);
    for (size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&, t] {
            // The first thread alone loads; it then goes on to read like the rest.
            if (t == 0) {
                chunk.Load();
            }
            // The data source's update and the entry's own are called one after the other, so both
            // paths compete with the load.
            ds->UpdateAnnotIndex();
            tse.UpdateAnnotIndex();
            CMutexGuard guard(tse.GetAnnotLock());
            seen[t] = Entries(tse.x_GetUnnamedIdObjects(Id("lcl|A"))).size();
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    for (size_t count : seen) {
        // the skeleton's feature always, the chunk's once it has loaded
        EXPECT_GE(count, 1u);
        // Reading before the load gives 1 and after it 2. Zero would mean that the skeleton's
        // feature vanished for a moment.
        EXPECT_LE(count, 2u);
    }
    EXPECT_TRUE(chunk.IsLoaded());
    // Brings in whatever the load left to be indexed, so that the final count is exactly 2 and no
    // longer depends on timing.
    tse.UpdateAnnotIndex();
    CMutexGuard guard(tse.GetAnnotLock());
    EXPECT_EQ(2u, Entries(tse.x_GetUnnamedIdObjects(Id("lcl|A"))).size());
}

// Follows one feature through adding, removing and clearing ids and cross-references. It starts
// with a cross-reference that has data but no id.
TEST(AnnotIndex, LocalFeatureIds)
{
    CRef<CTSE_Info> tse = MakeTse(Ftable(
        "{ data region \"r\", location int { from 1, to 2, id local str \"a\" }, "
        "xref { { data region \"x\" } } }"));
    tse->UpdateAnnotIndex();
    CSeq_annot_Info& annot = FirstAnnot(*tse);
    // The reference stays valid through the edits, and the checks below read their effect through
    // it.
    const CSeq_feat& feat = annot.GetInfo(0).GetFeat();
    CObject_id one, two;
    one.SetId(1);
    two.SetStr("two");

    // the first id becomes the feature's id, the second joins its ids
    annot.AddFeatId(0, one, eFeatIdType_Id);
    ASSERT_TRUE(feat.IsSetId());
    EXPECT_FALSE(feat.IsSetIds());
    annot.AddFeatId(0, two, eFeatIdType_Id);
    ASSERT_TRUE(feat.IsSetIds());
    EXPECT_EQ(1u, feat.GetIds().size());
    annot.AddFeatId(0, two, eFeatIdType_Xref);
    // The cross-reference from the text and the new one with the id "two" make 2.
    EXPECT_EQ(2u, feat.GetXref().size());

    // The list held just this id and is dropped with it; the feature's main id, 1, is not touched.
    annot.RemoveFeatId(0, two, eFeatIdType_Id);
    EXPECT_FALSE(feat.IsSetIds());
    EXPECT_TRUE(feat.IsSetId());
    // Spelled out as a try block because the error code and the message are both compared, not
    // just the type.
    try {
        annot.RemoveFeatId(0, two, eFeatIdType_Id);
        FAIL() << "a missing id was removed";
    }
    catch (const CAnnotException& exc) {
        EXPECT_EQ(CAnnotException::eFindFailed, exc.GetErrCode());
        EXPECT_EQ("CSeq_feat_EditHandle::RemoveFeatId: Feat-id not found", exc.GetMsg());
    }
    // The failed removal must leave the feature as it was.
    EXPECT_TRUE(feat.IsSetId());

    // clearing the xrefs drops those without an id too
    annot.ClearFeatIds(0, eFeatIdType_Xref);
    EXPECT_FALSE(feat.IsSetXref());
    annot.ClearFeatIds(0, eFeatIdType_Id);
    EXPECT_FALSE(feat.IsSetId());
}
