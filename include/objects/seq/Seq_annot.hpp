#ifndef OBJECTS_SEQ___SEQ_ANNOT__HPP
#define OBJECTS_SEQ___SEQ_ANNOT__HPP

/// @file Seq_annot.hpp
/// A set of annotations of one kind, with its own descriptors.

#include <objects/seq/Seq_annot_.hpp>

#include <string>

namespace vorn {
class CTime;

namespace objects {

class CDate;
class CUser_object;

class CSeq_annot : public CSeq_annot_Base
{
    typedef CSeq_annot_Base Tparent;
public:
    CSeq_annot(void) {}
    ~CSeq_annot(void) {}

    /// The data is set and of that kind.
    bool IsFtable(void) const;
    bool IsAlign(void) const;
    bool IsGraph(void) const;
    bool IsIds(void) const;
    bool IsLocs(void) const;
    bool IsSeq_table(void) const;

    /// Each replaces the descriptors of its kind by one holding the text.
    void SetNameDesc(const std::string& name);
    void AddName(const std::string& name);
    void SetTitleDesc(const std::string& title);
    void AddTitle(const std::string& title);
    void SetTitle(const std::string& title);
    /// Appends a comment; earlier comments stay.
    void AddComment(const std::string& comment);

    /// Replace the date descriptors of their kind by one referring to
    /// date (not a copy), or by a date to the second made from time.
    void SetCreateDate(CDate& date);
    void SetCreateDate(const CTime& time);
    void SetUpdateDate(CDate& date);
    void SetUpdateDate(const CTime& time);

    /// Appends a descriptor referring to obj (not a copy).
    void AddUserObject(CUser_object& obj);

private:
    CSeq_annot(const CSeq_annot&) = delete;
    CSeq_annot& operator=(const CSeq_annot&) = delete;
};

} // namespace objects
} // namespace vorn

#endif
