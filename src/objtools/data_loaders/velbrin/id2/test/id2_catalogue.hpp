/*
 * Plays a small ID2 service from memory. The constructor fills a table with two sequences,
 * Script() hands Answer() to a fake server, and Answer() passes the requests of a packet one by
 * one to x_Answer(), which counts the kind, looks the sequence up by Seq-id or blob key and
 * appends the replies. Replies repeat the serial number of their request, and the end-of-reply
 * mark goes on the last one a request gets. The table stays as the constructor left it, while the
 * counters change as requests arrive and are locked, since a server answers on its own thread.
 */
#ifndef VELBRIN_ID2_TEST___ID2_CATALOGUE__HPP
#define VELBRIN_ID2_TEST___ID2_CATALOGUE__HPP

// The script of a small ID2 service for the fake servers: two sequences,
// gi 5 in one whole entry and gi 6 split into a skeleton, its split
// information and one chunk of descriptors.  It answers what the reader
// asks and counts the requests by kind.

#include <objects/general/Dbtag.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/id2/ID2_Blob_Id.hpp>
#include <objects/id2/ID2_Error.hpp>
#include <objects/id2/ID2_Reply.hpp>
#include <objects/id2/ID2_Reply_Data.hpp>
#include <objects/id2/ID2_Reply_Get_Blob.hpp>
#include <objects/id2/ID2_Reply_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Reply_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Id.hpp>
#include <objects/id2/ID2_Request_Get_Blob_Info.hpp>
#include <objects/id2/ID2_Request_Get_Seq_id.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>
#include <objects/id2/ID2_Seq_id.hpp>
#include <objects/seqloc/Seq_id.hpp>
#include <objects/seqset/Seq_entry.hpp>
#include <objects/seqsplit/ID2S_Chunk.hpp>
#include <objects/id2/ID2S_Reply_Get_Chunk.hpp>
#include <objects/id2/ID2S_Reply_Get_Split_Info.hpp>
#include <objects/id2/ID2S_Request_Get_Chunks.hpp>
#include <objects/seqsplit/ID2S_Split_Info.hpp>

#include "fake_id2_server.hpp"
#include "../../test/memory_blob_writer.hpp"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace vorn {
namespace objects {
namespace testing {

class CId2Catalogue
{
public:
    CId2Catalogue(void)
    {
        // split and chunk stay null here, and that is what makes x_BlobId() leave out the split
        // version and x_Blob() send a single reply.
        SSeq whole;
        whole.ids = {"gi|5", "qrb|NP_000005.1|"};
        whole.taxid = 9606;
        whole.hash = 555;
        whole.length = 3;
        whole.sat_key = 100;
        whole.entry = FromText<CSeq_entry>(
            "Seq-entry ::= seq { id { gi 5, other { accession \"NP_000005\", version 1 } },"
            " inst { repr raw, mol aa, length 3, seq-data iupacaa \"MKV\" } }");
        m_Seqs.push_back(whole);

        // This entry is the skeleton: it has the residues but no title. The title comes only with
        // the chunk, so a client that shows it must have followed the split information.
        SSeq split;
        split.ids = {"gi|6"};
        split.taxid = 10090;
        split.hash = 666;
        split.length = 4;
        split.sat_key = 200;
        split.entry = FromText<CSeq_entry>(
            "Seq-entry ::= seq { id { gi 6 },"
            " inst { repr raw, mol aa, length 4, seq-data iupacaa \"MKVL\" } }");
        // Chunk id 1 and gi 6 have to agree with the chunk x_Answer() serves and with the id
        // inside the chunk below; another number here would lead a client to a reply without data.
        split.split = FromText<CID2S_Split_Info>(
            "ID2S-Split-Info ::= { chunks { { id 1, content { seq-descr { type-mask 32,"
            " bioseqs { gi 6 } } } } } }");
        split.chunk = FromText<CID2S_Chunk>(
            "ID2S-Chunk ::= { data { { id gi 6, descr { title \"from the chunk\" } } } }");
        m_Seqs.push_back(split);
    }

    /// Usable as the script of CFakeId2Server and CFakeId2HttpServer.
    CFakeId2Server::TScript Script(void)
    {
        // The function holds a bare pointer to the catalogue, so the catalogue has to outlive the
        // server that runs it.
        return [this](int, const CID2_Request_Packet& packet, bool&) { return Answer(packet); };
    }

    CFakeId2Server::TReplies Answer(const CID2_Request_Packet& packet)
    {
        CFakeId2Server::TReplies replies;
        for (const CRef<CID2_Request>& r : packet.Get()) {
            x_Answer(*r, replies);
        }
        return replies;
    }

    /// Requests seen of a kind: "init", "seq-id", "blob-id", "blob-info", "chunks".
    int Count(const std::string& kind) const
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        auto it = m_Counts.find(kind);
        return it == m_Counts.end() ? 0 : it->second;
    }

private:
    // One sequence of the table. ids are texts that CSeq_id can parse, entry has to be set, and
    // split and chunk go together: both set for a split sequence, both null for a whole one.
    struct SSeq {
        std::vector<std::string> ids;
        int taxid = 0, hash = 0, length = 0, sat_key = 0;
        CRef<CSeq_entry> entry;
        CRef<CID2S_Split_Info> split;
        CRef<CID2S_Chunk> chunk;
    };
    enum { kSat = 4, kSplitVersion = 1 };

    void x_Count(const char* kind)
    {
        std::lock_guard<std::mutex> guard(m_Mutex);
        ++m_Counts[kind];
    }

    // The pointer returned leads into m_Seqs and stays good because the table does not grow after
    // construction. Null means that no stored name matches.
    const SSeq* x_Find(const CSeq_id& id) const
    {
        for (const SSeq& s : m_Seqs) {
            for (const std::string& text : s.ids) {
                if (CSeq_id(text).Compare(id) == CSeq_id::eSeqIdMatch_Yes) {
                    return &s;
                }
            }
        }
        return nullptr;
    }
    // Looks at sat and sat-key but not at the version: 4/200 finds gi 6 whatever version is asked,
    // and 4/300 finds nothing.
    const SSeq* x_Find(const CID2_Blob_Id& blob) const
    {
        for (const SSeq& s : m_Seqs) {
            if (blob.GetSat() == kSat && blob.GetSat_key() == s.sat_key) {
                return &s;
            }
        }
        return nullptr;
    }

    static CRef<CSeq_id> x_General(const char* db, int tag)
    {
        CRef<CSeq_id> id(new CSeq_id);
        id->SetGeneral().SetDb(db);
        id->SetGeneral().SetTag().SetId(tag);
        return id;
    }
    static void x_SetBlobId(CID2_Blob_Id& id, const SSeq& s)
    {
        id.SetSat(kSat);
        id.SetSat_key(s.sat_key);
        id.SetVersion(1);
    }
    static CRef<CID2_Reply> x_Reply(const CID2_Request& r)
    {
        CRef<CID2_Reply> reply(new CID2_Reply);
        reply->SetSerial_number(r.IsSetSerial_number() ? r.GetSerial_number() : 0);
        return reply;
    }
    static void x_SetData(CID2_Reply_Data& data, const CSerialObject& obj, int type)
    {
        data.SetData_type(CID2_Reply_Data::TData_type(type));
        data.SetData_format(CID2_Reply_Data::eData_format_asn_binary);
        data.SetData_compression(CID2_Reply_Data::eData_compression_none);
        std::string bytes = Serialize(obj, eSerial_AsnBinary);
        data.SetData().push_back(new std::vector<char>(bytes.begin(), bytes.end()));
    }

    // replies may already hold answers to earlier requests of the packet, so replies.back() is
    // this request's own only once something has been pushed for it.
    void x_Answer(const CID2_Request& r, CFakeId2Server::TReplies& replies)
    {
        const CID2_Request::C_Request& req = r.GetRequest();
        if (req.IsInit()) {
            x_Count("init");
            CRef<CID2_Reply> reply = x_Reply(r);
            reply->SetEnd_of_reply();
            reply->SetReply().SetInit();
            replies.push_back(reply);
        } else if (req.IsGet_seq_id()) {
            x_Count("seq-id");
            x_SeqIds(r, req.GetGet_seq_id(), replies);
        } else if (req.IsGet_blob_id()) {
            x_Count("blob-id");
            const SSeq* s = x_Find(req.GetGet_blob_id().GetSeq_id().GetSeq_id().GetSeq_id());
            x_BlobId(r, req.GetGet_blob_id(), s, replies);
            replies.back()->SetEnd_of_reply();
        } else if (req.IsGet_blob_info()) {
            x_Count("blob-info");
            const CID2_Request_Get_Blob_Info& info = req.GetGet_blob_info();
            const SSeq* s = nullptr;
            // A request names the blob directly or asks to resolve a Seq-id. Resolving adds a
            // blob-id reply in front: for gi 6 with data wanted the replies are blob-id, blob and
            // split-info, for gi 5 blob-id and blob.
            if (info.GetBlob_id().IsBlob_id()) {
                s = x_Find(info.GetBlob_id().GetBlob_id());
            } else {
                const CID2_Request_Get_Blob_Id& by_id = info.GetBlob_id().GetResolve().GetRequest();
                s = x_Find(by_id.GetSeq_id().GetSeq_id().GetSeq_id());
                x_BlobId(r, by_id, s, replies);
            }
            if (s && info.IsSetGet_data()) {
                x_Blob(r, *s, replies);
            } else if (s) {
                CRef<CID2_Reply> reply = x_Reply(r);
                x_SetBlobId(reply->SetReply().SetGet_blob().SetBlob_id(), *s);
                replies.push_back(reply);
            } else if (info.GetBlob_id().IsBlob_id()) {
                // Nothing has been pushed for an unknown blob id so far; the empty reply gives the
                // end mark a place. The resolving form needs none, as x_BlobId() has already added
                // its no-data error.
                CRef<CID2_Reply> reply = x_Reply(r);
                reply->SetReply().SetEmpty();
                replies.push_back(reply);
            }
            replies.back()->SetEnd_of_reply();
        } else if (req.IsGet_chunks()) {
            x_Count("chunks");
            const SSeq* s = x_Find(req.GetGet_chunks().GetBlob_id());
            // Each chunk id asked for gets a reply, with data only for chunk 1 of a split
            // sequence. Chunks 1 and 2 of gi 6 give two replies, the first with data, the second
            // without and marked final.
            for (const CID2S_Chunk_Id& id : req.GetGet_chunks().GetChunks()) {
                const int chunk = id.Get();
                CRef<CID2_Reply> reply = x_Reply(r);
                CID2S_Reply_Get_Chunk& c = reply->SetReply().SetGet_chunk();
                c.SetBlob_id().Assign(req.GetGet_chunks().GetBlob_id());
                c.SetChunk_id().Set(chunk);
                if (s && s->chunk && chunk == 1) {
                    x_SetData(c.SetData(), *s->chunk, CID2_Reply_Data::eData_type_id2s_chunk);
                }
                replies.push_back(reply);
            }
            replies.back()->SetEnd_of_reply();
        } else {
            // Other kinds are not counted, but they still get a final reply, so the client does
            // not wait for one.
            CRef<CID2_Reply> reply = x_Reply(r);
            reply->SetEnd_of_reply();
            reply->SetReply().SetEmpty();
            replies.push_back(reply);
        }
    }

    void x_SeqIds(const CID2_Request& r, const CID2_Request_Get_Seq_id& req,
                  CFakeId2Server::TReplies& replies)
    {
        CRef<CID2_Reply> reply = x_Reply(r);
        // Two marks are needed: this one ends the replies to the request, the one below ends the
        // list of ids.
        reply->SetEnd_of_reply();
        CID2_Reply_Get_Seq_id& ids = reply->SetReply().SetGet_seq_id();
        ids.SetRequest().Assign(req);
        ids.SetEnd_of_reply();
        const SSeq* s = req.GetSeq_id().IsSeq_id() ? x_Find(req.GetSeq_id().GetSeq_id()) : nullptr;
        if (s) {
            int type = req.GetSeq_id_type();
            // type is a bit mask. Zero or any of the low seven bits asks for the stored names, and
            // the higher bits tested below add one attribute each: 0x101 gives the names and
            // TAXID, 0x300 gives TAXID and HASH without the names.
            if ((type & 0x7f) != 0 || type == 0) {
                for (const std::string& text : s->ids) {
                    ids.SetSeq_id().push_back(CRef<CSeq_id>(new CSeq_id(text)));
                }
            }
            if (type & 0x100) {
                ids.SetSeq_id().push_back(x_General("TAXID", s->taxid));
            }
            if (type & 0x200) {
                ids.SetSeq_id().push_back(x_General("HASH", s->hash));
            }
            if (type & 0x400) {
                ids.SetSeq_id().push_back(x_General("Seq-inst.length", s->length));
            }
            if (type & 0x800) {
                ids.SetSeq_id().push_back(x_General("Seq-inst.mol", CSeq_inst::eMol_aa));
            }
        } else {
            ids.SetSeq_id();   // known to nobody: an empty list
        }
        replies.push_back(reply);
    }

    // Pushes one reply and leaves its outer end mark to the caller, because a blob may still
    // follow for the same request. s may be null.
    void x_BlobId(const CID2_Request& r, const CID2_Request_Get_Blob_Id& req, const SSeq* s,
                  CFakeId2Server::TReplies& replies)
    {
        CRef<CID2_Reply> reply = x_Reply(r);
        CID2_Reply_Get_Blob_Id& blob = reply->SetReply().SetGet_blob_id();
        blob.SetSeq_id().Assign(req.GetSeq_id().GetSeq_id().GetSeq_id());
        if (!s) {
            // as a service says it holds no such sequence
            CRef<CID2_Error> error(new CID2_Error);
            error->SetSeverity(CID2_Error::eSeverity_no_data);
            error->SetMessage("no data");
            reply->SetError().push_back(error);
            blob.SetBlob_id().SetSat(0);
            blob.SetBlob_id().SetSat_key(0);
            blob.SetEnd_of_reply();
            replies.push_back(reply);
            return;
        }
        x_SetBlobId(blob.SetBlob_id(), *s);
        if (s->split) {
            blob.SetSplit_version(kSplitVersion);
        }
        blob.SetEnd_of_reply();
        replies.push_back(reply);
    }

    // Needs s.entry to be set. For a split sequence the skeleton goes out before the split
    // information; neither reply is marked final here, the caller marks the last.
    void x_Blob(const CID2_Request& r, const SSeq& s, CFakeId2Server::TReplies& replies)
    {
        CRef<CID2_Reply> reply = x_Reply(r);
        CID2_Reply_Get_Blob& blob = reply->SetReply().SetGet_blob();
        x_SetBlobId(blob.SetBlob_id(), s);
        x_SetData(blob.SetData(), *s.entry, CID2_Reply_Data::eData_type_seq_entry);
        if (!s.split) {
            replies.push_back(reply);
            return;
        }
        blob.SetSplit_version(kSplitVersion);
        replies.push_back(reply);
        CRef<CID2_Reply> info = x_Reply(r);
        CID2S_Reply_Get_Split_Info& split = info->SetReply().SetGet_split_info();
        x_SetBlobId(split.SetBlob_id(), s);
        split.SetSplit_version(kSplitVersion);
        x_SetData(split.SetData(), *s.split, CID2_Reply_Data::eData_type_id2s_split_info);
        replies.push_back(info);
    }

    std::vector<SSeq> m_Seqs;
    mutable std::mutex m_Mutex;
    std::map<std::string, int> m_Counts;
};

} // namespace testing
} // namespace objects
} // namespace vorn

#endif
