/*
 * Makes one change through a handle, records it in a transaction so it can be undone, and reports
 * it to the edit saver if there is one. Do changes the data first, then adds the command to the
 * transaction, then registers the saver and reports with eDo; Undo makes the opposite change and
 * reports with eUndo. Undo relies on state that Do stored, so it belongs only after a Do that
 * recorded the command. Value edits reach their field through traits and share one restore
 * routine, while structural edits go through the scope or the annotation handles.
 */
#ifndef OBJMGR_IMPL___EDIT_COMMANDS__HPP
#define OBJMGR_IMPL___EDIT_COMMANDS__HPP

/// @file edit_commands.hpp
/// The command templates behind the edit handles' single edits.  A field of
/// a handle type is named by the handle and the field's value type, which
/// are unique per handle: SEditField<Handle, T> reaches the field and
/// DBFunc<Handle, T> reports it to the edit saver.

#include <objmgr/impl/seq_entry_edit_commands.hpp>
#include <objmgr/impl/scope_impl.hpp>
#include <objmgr/seq_annot_handle.hpp>
#include <objmgr/objmgr_exception.hpp>
#include <objmgr/seq_align_handle.hpp>
#include <objmgr/seq_graph_handle.hpp>
#include <objmgr/seq_feat_handle.hpp>
#include <objects/seq/Seq_descr.hpp>
#include <objects/seq/Seqdesc.hpp>
#include <objects/seqset/Bioseq_set.hpp>
#include <objects/general/Object_id.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/Date.hpp>
#include <objects/general/Int_fuzz.hpp>
#include <objects/seq/Seq_data.hpp>
#include <objects/seq/Seq_ext.hpp>
#include <objects/seq/Seq_hist.hpp>

#include <memory>
#include <type_traits>

namespace vorn {
namespace objects {

/// How a value is kept: a counted reference to an object (not a copy),
/// a copy of anything else.
template<class T, bool is_object = std::is_base_of<CObject, T>::value>
struct SEditValueStorage
{
    // Numbers, enums and std::string use this form. Keep copies at once, so it may be given a
    // temporary, such as the by-value result of a scalar field's Get, and later changes of the
    // field do not reach the kept value.
    typedef T TStorage;
    static TStorage Keep(const T& value) { return value; }
    static const T& Get(const TStorage& kept) { return kept; }
};

// Chosen when T derives from CObject. The reference keeps the old object itself alive, so a later
// change made in place to that object would also change what Undo puts back. An edit that extends
// an object in place needs a copy of its own, as CAddDescr_EditCommand makes.
template<class T>
struct SEditValueStorage<T, true>
{
    typedef CRef<T> TStorage;
    // Const is cast away because the object setters take a non-const reference. Only the address
    // is stored, so value must be a reference-counted object and not a temporary that ends with
    // the call.
    static TStorage Keep(const T& value) { return TStorage(const_cast<T*>(&value)); }
    // The kept reference must not be null. For a memento this means testing m_WasSet before
    // calling Get.
    static T& Get(const TStorage& kept) { return *kept.GetNonNullPointer(); }
};

/// The old value of a field and whether it was set.
template<class T>
struct SEditMemento
{
    // Meaningful only while m_WasSet is true. For an unset field nothing is assigned here, and a
    // number or enum then has no defined value.
    typename SEditValueStorage<T>::TStorage m_Value;
    // Tells a stored zero or empty value from no value at all: a level that was set to 0 is undone
    // by setting 0 again, a level that was never set is undone by a reset.
    bool                                    m_WasSet;
};

/// Specialised per handle type and field: IsSet, Get, Set and Reset over
/// the handle's x_Real operations.
template<class Handle, class T>
struct SEditField;

/// Specialised per handle type and field: Set and Reset reports.
template<class Handle, class T>
struct DBFunc;

// Sets one field and remembers what was there. Example: a length of 100 is set to 250. Do stores
// m_WasSet = true and 100, sets 250 and reports 250 with eDo; Undo sets 100 and reports 100 with
// eUndo. Had the length been unset, Undo would reset it and report a reset.
template<class Handle, class T>
class CSetValue_EditCommand : public CVoidEditCommand
{
public:
    typedef SEditField<Handle, T> TField;
    typedef SEditValueStorage<T>  TStorage;

    CSetValue_EditCommand(const Handle& handle, const T& value)
        : m_Handle(handle), m_Value(TStorage::Keep(value)) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // Built in a local pointer and swapped into the member only after the setter has returned.
        // If reading or setting throws, the command keeps its earlier state and is not recorded.
        std::unique_ptr<SEditMemento<T> > memento(new SEditMemento<T>);
        memento->m_WasSet = TField::IsSet(m_Handle);
        if (memento->m_WasSet) {
            // Must come before Set, which replaces the value. For an object this holds the old
            // object by reference, which works as long as the setter puts the new object in its
            // place and does not write into the old one.
            memento->m_Value = TStorage::Keep(TField::Get(m_Handle));
        }
        TField::Set(m_Handle, TStorage::Get(m_Value));
        m_Memento.swap(memento);
        // The reference made from this gives the transaction shared ownership, so the command must
        // live on the heap under reference counting. Recording comes before the report: if the
        // saver throws, the change is already in the transaction and can still be undone.
        tr.AddCommand(CRef<IEditCommand>(this));
        // Without a saver the edit is still made and recorded, just not reported. With one, the
        // saver joins the transaction before it receives its first report.
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            DBFunc<Handle, T>::Set(*saver, m_Handle, TStorage::Get(m_Value), IEditSaver::eDo);
        }
    }
    // Needs the memento of a finished Do; m_Memento is null before that and again after an Undo.
    void Undo(void) override { s_Restore(m_Handle, m_Memento); }

    /// Puts the remembered value back, or resets, and reports it.
    static void s_Restore(const Handle& handle, std::unique_ptr<SEditMemento<T> >& memento)
    {
        // Static, and takes the memento as an argument, so that the reset and the
        // descriptor-append commands can share it. The memento must not be null.
        if (memento->m_WasSet) {
            TField::Set(handle, TStorage::Get(memento->m_Value));
        }
        else {
            TField::Reset(handle);
        }
        // The report follows the same branch as the restore above, so the saver sees a Set with
        // the old value or a Reset, matching what the field now holds.
        if (IEditSaver* saver = GetEditSaver(handle)) {
            if (memento->m_WasSet) {
                DBFunc<Handle, T>::Set(*saver, handle, TStorage::Get(memento->m_Value),
                                       IEditSaver::eUndo);
            }
            else {
                DBFunc<Handle, T>::Reset(*saver, handle, IEditSaver::eUndo);
            }
        }
        // The memento is used up, which also drops the reference to the old object. Do has to fill
        // it again before another Undo.
        memento.reset();
    }

private:
    Handle                            m_Handle;
    typename TStorage::TStorage       m_Value;
    std::unique_ptr<SEditMemento<T> > m_Memento;
};

// Clears one field. It keeps the same kind of memento as CSetValue_EditCommand, so undoing a reset
// is the same work as undoing a set.
template<class Handle, class T>
class CResetValue_EditCommand : public CVoidEditCommand
{
public:
    typedef SEditField<Handle, T> TField;
    typedef SEditValueStorage<T>  TStorage;

    explicit CResetValue_EditCommand(const Handle& handle) : m_Handle(handle) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        if (!TField::IsSet(m_Handle)) {
            // Resetting an unset field changes nothing, so no command is recorded and the saver
            // hears nothing. That is why Undo can count on a memento being there.
            return;
        }
        std::unique_ptr<SEditMemento<T> > memento(new SEditMemento<T>);
        // The field is known to be set at this point, so s_Restore will take its Set branch for
        // this command.
        memento->m_WasSet = true;
        memento->m_Value = TStorage::Keep(TField::Get(m_Handle));
        // The old value has to be kept before this call, since afterwards the field has nothing
        // left to read.
        TField::Reset(m_Handle);
        m_Memento.swap(memento);
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            DBFunc<Handle, T>::Reset(*saver, m_Handle, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        CSetValue_EditCommand<Handle, T>::s_Restore(m_Handle, m_Memento);
    }

private:
    Handle                            m_Handle;
    std::unique_ptr<SEditMemento<T> > m_Memento;
};

/// Appends a descriptor list.  The memento keeps a copy of the list as it
/// was: the append extends the list object itself, so putting that object
/// back would undo nothing.
template<class Handle>
class CAddDescr_EditCommand : public CVoidEditCommand
{
public:
    typedef SEditField<Handle, CSeq_descr> TField;

    CAddDescr_EditCommand(const Handle& handle, CSeq_descr& descr)
        : m_Handle(handle), m_Descr(&descr) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        std::unique_ptr<SEditMemento<CSeq_descr> > memento(new SEditMemento<CSeq_descr>);
        memento->m_WasSet = TField::IsSet(m_Handle);
        if (memento->m_WasSet) {
            // A new list object, separate from the one in the handle. If the descriptors were
            // unset, m_Value stays a null reference, and s_Restore then resets the field without
            // reading it.
            memento->m_Value.Reset(new CSeq_descr);
            memento->m_Value->Set() = TField::Get(m_Handle).Get();
        }
        // Extends the handle's list, so the copy above must be finished first. Example: with
        // descriptors A and B present and C appended, the memento still holds A and B.
        m_Handle.x_RealAddSeq_descr(*m_Descr);
        m_Memento.swap(memento);
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            // Only the appended descriptors are reported here. The undo report is different in
            // kind: s_Restore sends the whole former list as a Set, or a Reset if there was none.
            DBFunc<Handle, CSeq_descr>::Add(*saver, m_Handle, *m_Descr, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        CSetValue_EditCommand<Handle, CSeq_descr>::s_Restore(m_Handle, m_Memento);
    }

private:
    Handle                                     m_Handle;
    std::unique_ptr<SEditMemento<CSeq_descr> > m_Memento;
    CRef<CSeq_descr>                           m_Descr;
};

/// Adds (add = true) or removes one descriptor object.
template<class Handle, bool add>
class CDesc_EditCommand;

// The adding form. No memento is needed: the descriptor object itself is enough to take the
// addition back.
template<class Handle>
class CDesc_EditCommand<Handle, true> : public IEditCommand
{
public:
    typedef bool TReturn;

    CDesc_EditCommand(const Handle& handle, CSeqdesc& desc)
        : m_Handle(handle), m_Desc(&desc), m_Result(false) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        m_Result = m_Handle.x_RealAddSeqdesc(*m_Desc);
        // A false result means nothing was added. Recording it anyway would make Undo remove a
        // descriptor that this command did not add.
        if (!m_Result) {
            return;
        }
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            DBFunc<Handle, CSeqdesc>::Add(*saver, m_Handle, *m_Desc, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // Passes the same object that was added, not an equal copy, and reports the opposite
        // operation.
        m_Handle.x_RealRemoveSeqdesc(*m_Desc);
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            DBFunc<Handle, CSeqdesc>::Remove(*saver, m_Handle, *m_Desc, IEditSaver::eUndo);
        }
    }
    bool GetResult(void) const { return m_Result; }

private:
    Handle         m_Handle;
    CRef<CSeqdesc> m_Desc;
    bool           m_Result;
};

// The removing form, the mirror of the adding one: Undo adds the descriptor again and reports an
// Add.
template<class Handle>
class CDesc_EditCommand<Handle, false> : public IEditCommand
{
public:
    typedef CRef<CSeqdesc> TReturn;

    // The caller gives a const descriptor, but the held reference is non-const so that Undo can
    // put the object back into the handle. Holding it also keeps the descriptor alive after its
    // removal.
    CDesc_EditCommand(const Handle& handle, const CSeqdesc& desc)
        : m_Handle(handle), m_Desc(const_cast<CSeqdesc*>(&desc)) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // The returned reference serves both as the result and as the success flag: null means
        // that nothing was removed, and then nothing is recorded or reported.
        m_Removed = m_Handle.x_RealRemoveSeqdesc(*m_Desc);
        if (!m_Removed) {
            return;
        }
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            DBFunc<Handle, CSeqdesc>::Remove(*saver, m_Handle, *m_Desc, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        m_Handle.x_RealAddSeqdesc(*m_Desc);
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            DBFunc<Handle, CSeqdesc>::Add(*saver, m_Handle, *m_Desc, IEditSaver::eUndo);
        }
    }
    CRef<CSeqdesc> GetResult(void) const { return m_Removed; }

private:
    Handle         m_Handle;
    CRef<CSeqdesc> m_Desc;
    CRef<CSeqdesc> m_Removed;
};

/// Attaches a new annotation (Data = CRef<CSeq_annot_Info>) or puts back a
/// removed one (Data = CSeq_annot_EditHandle).
template<class Data>
class CAttachAnnot_EditCommand : public IEditCommand
{
public:
    typedef CSeq_annot_EditHandle TReturn;

    CAttachAnnot_EditCommand(const CSeq_entry_EditHandle& handle, const Data& data,
                             CScope_Impl& scope)
        : m_Handle(handle), m_Data(data), m_Scope(scope) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // Data selects the AttachAnnot overload at compile time, so the same command serves a new
        // annotation and one being put back. The returned handle is what Undo later removes.
        m_Result = m_Scope.AttachAnnot(m_Handle, m_Data);
        if (!m_Result) {
            return;
        }
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            saver->AttachAnnot(m_Handle, m_Result, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // Works on the handle from Do and not on m_Data, which may be only an info object that the
        // scope cannot look up as a handle.
        m_Scope.RemoveAnnot(m_Result);
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            saver->RemoveAnnot(m_Handle, m_Result, IEditSaver::eUndo);
        }
    }
    CSeq_annot_EditHandle GetResult(void) const { return m_Result; }

private:
    CSeq_entry_EditHandle m_Handle;
    Data                  m_Data;
    // A plain reference, which does not keep the scope alive: the scope must outlive the command,
    // including the time it waits in a transaction for a possible undo.
    CScope_Impl&          m_Scope;
    CSeq_annot_EditHandle m_Result;
};

/// Makes a bioseq (Handle = CBioseq_EditHandle) or a set the content of an
/// empty entry; Data is a new info or the handle of a removed object.
template<class Handle, class Data>
class CSeq_entry_Select_EditCommand : public IEditCommand
{
public:
    typedef Handle TReturn;

    CSeq_entry_Select_EditCommand(const CSeq_entry_EditHandle& handle, const Data& data,
                                  CScope_Impl& scope)
        : m_Handle(handle), m_Data(data), m_Scope(scope) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // Read before the selection so that the report carries the id the entry had while it was
        // still empty.
        CBioObjectId old_id(m_Handle.GetBioObjectId());
        // The null pointer is never read. Its type alone picks the x_Select overload, and so
        // decides between SelectSeq and SelectSet.
        m_Result = x_Select(static_cast<Handle*>(0));
        if (!m_Result) {
            return;
        }
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            tr.AddEditSaver(saver);
            saver->Attach(old_id, m_Handle, m_Result, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // The entry was empty before Do, so emptying it restores the former state. m_Result still
        // names the detached object for the report.
        m_Scope.SelectNone(m_Handle);
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            saver->Detach(m_Handle, m_Result, IEditSaver::eUndo);
        }
    }
    Handle GetResult(void) const { return m_Result; }

private:
    // Members of a class template are instantiated only when used, so for a bioseq command the
    // SelectSet overload below is not compiled, and its Data need not suit SelectSet. The same
    // holds the other way round.
    CBioseq_EditHandle x_Select(CBioseq_EditHandle*)
    {
        return m_Scope.SelectSeq(m_Handle, m_Data);
    }
    CBioseq_set_EditHandle x_Select(CBioseq_set_EditHandle*)
    {
        return m_Scope.SelectSet(m_Handle, m_Data);
    }

    CSeq_entry_EditHandle m_Handle;
    Data                  m_Data;
    CScope_Impl&          m_Scope;
    Handle                m_Result;
};

/// Descriptors of handles that name one kind of object.
template<class Handle>
struct SDescrField
{
    static bool IsSet(const Handle& h) { return h.IsSetDescr(); }
    static const CSeq_descr& Get(const Handle& h) { return h.GetDescr(); }
    static void Set(const Handle& h, CSeq_descr& v) { h.x_RealSetDescr(v); }
    static void Reset(const Handle& h) { h.x_RealResetDescr(); }
};

// One partial specialisation serves bioseq, set and entry handles alike, since the descriptor
// calls have the same names on each. Only the saver reports differ, so DBFunc is specialised per
// handle.
template<class Handle>
struct SEditField<Handle, CSeq_descr> : SDescrField<Handle> {};

/// Descriptor reports of a bioseq or a set handle.
template<class Handle>
struct SDescrReport
{
    static void Set(IEditSaver& s, const Handle& h, const CSeq_descr& v, IEditSaver::ECallMode m)
    { s.SetDescr(h, v, m); }
    static void Reset(IEditSaver& s, const Handle& h, IEditSaver::ECallMode m)
    { s.ResetDescr(h, m); }
    static void Add(IEditSaver& s, const Handle& h, const CSeq_descr& v, IEditSaver::ECallMode m)
    { s.AddSeq_descr(h, v, m); }
};

template<class Handle>
struct SSeqdescReport
{
    static void Add(IEditSaver& s, const Handle& h, const CSeqdesc& d, IEditSaver::ECallMode m)
    { s.AddSeqdesc(h, d, m); }
    static void Remove(IEditSaver& s, const Handle& h, const CSeqdesc& d,
                       IEditSaver::ECallMode m)
    { s.RemoveSeqdesc(h, d, m); }
};

// The commands pass edit handles, while these reports are built on the plain handle types that the
// saver calls are given. The conversion happens at the call.
template<> struct DBFunc<CBioseq_EditHandle, CSeq_descr>
    : SDescrReport<CBioseq_Handle> {};
template<> struct DBFunc<CBioseq_set_EditHandle, CSeq_descr>
    : SDescrReport<CBioseq_set_Handle> {};
template<> struct DBFunc<CBioseq_EditHandle, CSeqdesc>
    : SSeqdescReport<CBioseq_Handle> {};
template<> struct DBFunc<CBioseq_set_EditHandle, CSeqdesc>
    : SSeqdescReport<CBioseq_set_Handle> {};

/// An entry's descriptors belong to its content: the report goes to the
/// bioseq or set form by the entry's choice at the time, and an empty
/// entry reports nothing.
struct SEntryReport
{
    // f must accept both a bioseq handle and a set handle, because both calls are compiled
    // whatever the entry holds. The callers pass generic lambdas, and those run before Dispatch
    // returns, so capturing arguments by reference is enough.
    template<class F>
    static void Dispatch(const CSeq_entry_EditHandle& h, F f)
    {
        // Evaluated at each report, not when the command is created, so do and undo each follow
        // the content the entry has at that moment.
        switch (h.Which()) {
        case CSeq_entry::e_Seq:
            f(CBioseq_Handle(h.GetSeq()));
            break;
        case CSeq_entry::e_Set:
            f(CBioseq_set_Handle(h.GetSet()));
            break;
        default:
            break;
        }
    }
};

// The saver has descriptor calls for bioseqs and sets, so an entry edit is reported as an edit of
// its content. In each lambda c is the handle Dispatch chose, and its type selects the saver
// overload.
template<> struct DBFunc<CSeq_entry_EditHandle, CSeq_descr>
{
    typedef IEditSaver::ECallMode TMode;
    static void Set(IEditSaver& s, const CSeq_entry_EditHandle& h, const CSeq_descr& v,
                    TMode m)
    { SEntryReport::Dispatch(h, [&](const auto& c) { s.SetDescr(c, v, m); }); }
    static void Reset(IEditSaver& s, const CSeq_entry_EditHandle& h, TMode m)
    { SEntryReport::Dispatch(h, [&](const auto& c) { s.ResetDescr(c, m); }); }
    static void Add(IEditSaver& s, const CSeq_entry_EditHandle& h, const CSeq_descr& v,
                    TMode m)
    { SEntryReport::Dispatch(h, [&](const auto& c) { s.AddSeq_descr(c, v, m); }); }
};

// Same routing for single descriptors: adding one to an entry that holds a bioseq is reported as
// AddSeqdesc on that bioseq.
template<> struct DBFunc<CSeq_entry_EditHandle, CSeqdesc>
{
    typedef IEditSaver::ECallMode TMode;
    static void Add(IEditSaver& s, const CSeq_entry_EditHandle& h, const CSeqdesc& d, TMode m)
    { SEntryReport::Dispatch(h, [&](const auto& c) { s.AddSeqdesc(c, d, m); }); }
    static void Remove(IEditSaver& s, const CSeq_entry_EditHandle& h, const CSeqdesc& d,
                       TMode m)
    { SEntryReport::Dispatch(h, [&](const auto& c) { s.RemoveSeqdesc(c, d, m); }); }
};

/// Attaches a new entry node (Data = CRef<CSeq_entry_Info>) or puts back a
/// removed entry (Data = CSeq_entry_EditHandle) at an index of a set.
template<class Data>
class CAttachEntry_EditCommand : public IEditCommand
{
public:
    typedef CSeq_entry_EditHandle TReturn;

    CAttachEntry_EditCommand(const CBioseq_set_EditHandle& set, const Data& entry, int index,
                             CScope_Impl& scope)
        : m_Set(set), m_Entry(entry), m_Index(index), m_Scope(scope) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // A null result means that nothing was attached; the command then leaves without recording
        // or reporting. Otherwise m_Result names the entry in its new place and is what Undo
        // removes.
        m_Result = m_Scope.AttachEntry(m_Set, m_Entry, m_Index);
        if (!m_Result) {
            return;
        }
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_Set)) {
            tr.AddEditSaver(saver);
            saver->Attach(m_Set, m_Result, m_Index, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // The saver is fetched before the removal and used after it, so the lookup does not depend
        // on the state the removal leaves behind.
        IEditSaver* saver = GetEditSaver(m_Set);
        m_Scope.RemoveEntry(m_Result);
        if (saver) {
            saver->Remove(m_Set, m_Result, m_Index, IEditSaver::eUndo);
        }
    }
    CSeq_entry_EditHandle GetResult(void) const { return m_Result; }

private:
    CBioseq_set_EditHandle m_Set;
    Data                   m_Entry;
    // Kept as the caller passed it. Undo does not need it to find the entry, which m_Result names,
    // but the saver receives it in both reports.
    int                    m_Index;
    CScope_Impl&           m_Scope;
    CSeq_entry_EditHandle  m_Result;
};

/// Takes a bioseq or a set out of its entry, which stays, empty.
template<class Handle>
class CRemove_EditCommand : public CVoidEditCommand
{
public:
    CRemove_EditCommand(const Handle& handle, CScope_Impl& scope)
        : m_Handle(handle), m_Scope(scope) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // Remembered because the object has no parent once it is detached, and Undo needs the
        // entry to put it back. An object without a parent entry is left alone, and nothing is
        // recorded.
        m_Entry = m_Handle.GetParentEntry();
        if (!m_Entry) {
            return;
        }
        // Looked up while the object is still inside its entry, because the next step separates
        // the two.
        IEditSaver* saver = GetEditSaver(m_Handle);
        // recorded once the change is made: a failure leaves nothing to undo
        m_Scope.SelectNone(m_Entry);
        tr.AddCommand(CRef<IEditCommand>(this));
        if (saver) {
            tr.AddEditSaver(saver);
            saver->Detach(m_Entry, m_Handle, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // Read while the entry is still empty, as the select command does in its Do, so that both
        // Attach reports carry the id from before the content came back.
        CBioObjectId old_id(m_Entry.GetBioObjectId());
        x_Select(m_Handle);
        // Here the lookup comes after the object is back in its entry, the reverse of the order in
        // Do: both times the handle is attached when the saver is asked for.
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            saver->Attach(old_id, m_Entry, m_Handle, IEditSaver::eUndo);
        }
    }

private:
    // The type of m_Handle picks the overload. As in the select command, only the one that is used
    // gets compiled.
    void x_Select(const CBioseq_EditHandle& h) { m_Scope.SelectSeq(m_Entry, h); }
    void x_Select(const CBioseq_set_EditHandle& h) { m_Scope.SelectSet(m_Entry, h); }

    Handle                m_Handle;
    CScope_Impl&          m_Scope;
    CSeq_entry_EditHandle m_Entry;
};

/// Takes an annotation out of its entry.
template<>
class CRemove_EditCommand<CSeq_annot_EditHandle> : public CVoidEditCommand
{
public:
    CRemove_EditCommand(const CSeq_annot_EditHandle& handle, CScope_Impl& scope)
        : m_Handle(handle), m_Scope(scope) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // Tests the handle first, so that GetParentEntry is not called on a null one. A null
        // handle and a handle without a parent both end in the exception below, unlike the bioseq
        // and set form, which returns quietly.
        CSeq_entry_Handle parent = m_Handle ? m_Handle.GetParentEntry() : CSeq_entry_Handle();
        if (!parent) {
            // a second removal: there is no entry left to take it from
            VORN_THROW(CObjMgrException, eInvalidHandle,
                       "CSeq_annot_EditHandle::Remove: annotation is removed already");
        }
        // Stored before the removal, since the annotation cannot name its entry afterwards and
        // Undo has to attach it there again.
        m_Entry = CSeq_entry_EditHandle(parent);
        IEditSaver* saver = GetEditSaver(m_Handle);
        m_Scope.RemoveAnnot(m_Handle);
        tr.AddCommand(CRef<IEditCommand>(this));
        if (saver) {
            tr.AddEditSaver(saver);
            saver->RemoveAnnot(m_Entry, m_Handle, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // Attaches by the old handle, so the removed annotation itself comes back and not a copy.
        // The saver is looked up afterwards, once the annotation belongs to an entry again.
        m_Scope.AttachAnnot(m_Entry, m_Handle);
        if (IEditSaver* saver = GetEditSaver(m_Handle)) {
            saver->AttachAnnot(m_Entry, m_Handle, IEditSaver::eUndo);
        }
    }

private:
    CSeq_annot_EditHandle m_Handle;
    CScope_Impl&          m_Scope;
    CSeq_entry_EditHandle m_Entry;
};

/// What the annotation-object commands need of a handle type H: the
/// object type, reading the object and the saver's reports.
template<class H>
struct SAnnotObjectReport;

// Add and Remove are addressed to the annotation, with the object passed alongside; Replace is
// addressed to the object's own handle.
template<>
struct SAnnotObjectReport<CSeq_align_Handle>
{
    typedef CSeq_align TObject;
    typedef IEditSaver::ECallMode TMode;
    static CConstRef<TObject> Get(const CSeq_align_Handle& h) { return h.GetSeq_align(); }
    static void Add(IEditSaver& s, const CSeq_align_Handle& h, const TObject& o, TMode m)
    { s.AddAlign(h.GetAnnot(), o, m); }
    // Runs after the object has been removed, so the handle must still know its annotation then.
    // The object comes as an argument because the removed record is no longer the place to read it
    // from.
    static void Remove(IEditSaver& s, const CSeq_align_Handle& h, const TObject& o, TMode m)
    { s.RemoveAlign(h.GetAnnot(), o, m); }
    static void Replace(IEditSaver& s, const CSeq_align_Handle& h, const TObject& o, TMode m)
    { s.ReplaceAlign(h, o, m); }
};

// Same layout as for alignments. The commands use only TObject, Get, Add, Remove and Replace, so a
// further handle type needs just these and the x_Real calls.
template<>
struct SAnnotObjectReport<CSeq_graph_Handle>
{
    typedef CSeq_graph TObject;
    typedef IEditSaver::ECallMode TMode;
    static CConstRef<TObject> Get(const CSeq_graph_Handle& h) { return h.GetSeq_graph(); }
    static void Add(IEditSaver& s, const CSeq_graph_Handle& h, const TObject& o, TMode m)
    { s.AddGraph(h.GetAnnot(), o, m); }
    static void Remove(IEditSaver& s, const CSeq_graph_Handle& h, const TObject& o, TMode m)
    { s.RemoveGraph(h.GetAnnot(), o, m); }
    static void Replace(IEditSaver& s, const CSeq_graph_Handle& h, const TObject& o, TMode m)
    { s.ReplaceGraph(h, o, m); }
};

// Features are edited through the edit handle, while alignments and graphs use the plain one. That
// makes CSeq_feat_EditHandle the H of all three annotation-object commands for features.
template<>
struct SAnnotObjectReport<CSeq_feat_EditHandle>
{
    typedef CSeq_feat TObject;
    typedef IEditSaver::ECallMode TMode;
    static CConstRef<TObject> Get(const CSeq_feat_EditHandle& h) { return h.GetSeq_feat(); }
    static void Add(IEditSaver& s, const CSeq_feat_EditHandle& h, const TObject& o, TMode m)
    { s.AddFeat(h.GetAnnot(), o, m); }
    static void Remove(IEditSaver& s, const CSeq_feat_EditHandle& h, const TObject& o,
                       TMode m)
    { s.RemoveFeat(h.GetAnnot(), o, m); }
    static void Replace(IEditSaver& s, const CSeq_feat_EditHandle& h, const TObject& o,
                        TMode m)
    { s.ReplaceFeat(h, o, m); }
};

/// Adds one object to an annotation.
template<class H>
class CSeq_annot_Add_EditCommand : public IEditCommand
{
public:
    typedef H TReturn;
    typedef SAnnotObjectReport<H> TReport;
    typedef typename TReport::TObject TObject;

    CSeq_annot_Add_EditCommand(const CSeq_annot_EditHandle& annot, const TObject& obj)
        : m_TargetAnnot(annot), m_AddedObject(&obj) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        // The result is not tested: unless the call throws, the object counts as added and the
        // command is recorded. The handle it returns names the new record for Undo.
        m_Result = m_TargetAnnot.x_RealAdd(*m_AddedObject);
        tr.AddCommand(CRef<IEditCommand>(this));
        if (IEditSaver* saver = GetEditSaver(m_TargetAnnot)) {
            tr.AddEditSaver(saver);
            TReport::Add(*saver, m_Result, *m_AddedObject, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // Asked of the annotation, which stays in place, so the removal of the single object does
        // not affect the lookup.
        IEditSaver* saver = GetEditSaver(m_TargetAnnot);
        m_Result.x_RealRemove();
        if (saver) {
            TReport::Remove(*saver, m_Result, *m_AddedObject, IEditSaver::eUndo);
        }
    }
    H GetResult(void) const { return m_Result; }

private:
    CSeq_annot_EditHandle m_TargetAnnot;
    CConstRef<TObject>    m_AddedObject;
    H                     m_Result;
};

/// Removes one object of an annotation; its record stays, marked removed.
template<class H>
class CSeq_annot_Remove_EditCommand : public CVoidEditCommand
{
public:
    typedef SAnnotObjectReport<H> TReport;
    typedef typename TReport::TObject TObject;

    explicit CSeq_annot_Remove_EditCommand(const H& target) : m_Target(target) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        IEditSaver* saver = GetEditSaver(m_Target.GetAnnot());
        // Has to precede x_RealRemove: afterwards the record is marked removed and its object can
        // no longer be read through the handle. The reference keeps the object alive for Undo.
        m_RemovedObject = TReport::Get(m_Target);
        m_Target.x_RealRemove();
        tr.AddCommand(CRef<IEditCommand>(this));
        if (saver) {
            tr.AddEditSaver(saver);
            TReport::Remove(*saver, m_Target, *m_RemovedObject, IEditSaver::eDo);
        }
    }
    void Undo(void) override
    {
        // Fills the same record again instead of adding a new one, so m_Target goes on naming the
        // object. The saver sees this as an Add, the opposite of the reported Remove.
        m_Target.x_RealReplace(*m_RemovedObject.GetNonNullPointer());
        if (IEditSaver* saver = GetEditSaver(m_Target.GetAnnot())) {
            TReport::Add(*saver, m_Target, *m_RemovedObject, IEditSaver::eUndo);
        }
    }

private:
    H                  m_Target;
    CConstRef<TObject> m_RemovedObject;
};

/// Replaces one object of an annotation, or fills a removed record again.
template<class H>
class CSeq_annot_Replace_EditCommand : public CVoidEditCommand
{
public:
    typedef SAnnotObjectReport<H> TReport;
    typedef typename TReport::TObject TObject;

    // Whether the record is removed is read here and not in Do, so the target must not change
    // state between creating the command and running it.
    CSeq_annot_Replace_EditCommand(const H& target, const TObject& new_obj)
        : m_Target(target), m_NewObject(&new_obj), m_WasRemoved(target.IsRemoved()) {}

    void Do(IScopeTransaction_Impl& tr) override
    {
        IEditSaver* saver = GetEditSaver(m_Target.GetAnnot());
        if (!m_WasRemoved) {
            // A removed record has no object to read. m_OldObject then stays null, and the
            // branches on m_WasRemoved keep it from being used.
            m_OldObject = TReport::Get(m_Target);
        }
        m_Target.x_RealReplace(*m_NewObject);
        tr.AddCommand(CRef<IEditCommand>(this));
        if (saver) {
            tr.AddEditSaver(saver);
            // Filling a removed record is an Add for the saver, since the earlier removal was
            // reported as a Remove.
            if (m_WasRemoved) {
                TReport::Add(*saver, m_Target, *m_NewObject, IEditSaver::eDo);
            }
            else {
                // Passes the object that was displaced, because the handle already gives the new
                // one. Example: A is replaced by B; Do reports A while the handle reads B, and
                // Undo reports B while the handle reads A.
                TReport::Replace(*saver, m_Target, *m_OldObject, IEditSaver::eDo);
            }
        }
    }
    void Undo(void) override
    {
        // Goes back to the exact former state: a record that was removed is marked removed again,
        // any other gets its old object back.
        if (m_WasRemoved) {
            m_Target.x_RealRemove();
        }
        else {
            m_Target.x_RealReplace(*m_OldObject.GetNonNullPointer());
        }
        if (IEditSaver* saver = GetEditSaver(m_Target.GetAnnot())) {
            if (m_WasRemoved) {
                TReport::Remove(*saver, m_Target, *m_NewObject, IEditSaver::eUndo);
            }
            else {
                TReport::Replace(*saver, m_Target, *m_NewObject, IEditSaver::eUndo);
            }
        }
    }

private:
    H                  m_Target;
    CConstRef<TObject> m_NewObject;
    bool               m_WasRemoved;
    CConstRef<TObject> m_OldObject;
};

// the fields of a set: each value type names one field
#define VORN_SET_FIELD(Type, Name)                                                   \
    template<> struct SEditField<CBioseq_set_EditHandle, Type>                     \
    {                                                                              \
        typedef CBioseq_set_EditHandle H;                                          \
        static bool IsSet(const H& h) { return h.IsSet##Name(); }                  \
        static Type Get(const H& h) { return h.Get##Name(); }                      \
        static void Set(const H& h, Type v) { h.x_RealSet##Name(v); }              \
        static void Reset(const H& h) { h.x_RealReset##Name(); }                   \
    };                                                                             \
    template<> struct DBFunc<CBioseq_set_EditHandle, Type>                         \
    {                                                                              \
        static void Set(IEditSaver& s, const CBioseq_set_Handle& h, Type v,        \
                        IEditSaver::ECallMode m) { s.BioseqSet##Name##Set(h, v, m); } \
        static void Reset(IEditSaver& s, const CBioseq_set_Handle& h,              \
                          IEditSaver::ECallMode m) { s.BioseqSet##Name##Reset(h, m); } \
    };
// The form for types derived from CObject. Get must return a reference to the field's own object,
// because the kept value stores its address; a by-value result would be gone after the call. Set
// takes a non-const reference for the same stored object.
#define VORN_SET_OBJECT_FIELD(Type, Name)                                            \
    template<> struct SEditField<CBioseq_set_EditHandle, Type>                     \
    {                                                                              \
        typedef CBioseq_set_EditHandle H;                                          \
        static bool IsSet(const H& h) { return h.IsSet##Name(); }                  \
        static const Type& Get(const H& h) { return h.Get##Name(); }               \
        static void Set(const H& h, Type& v) { h.x_RealSet##Name(v); }             \
        static void Reset(const H& h) { h.x_RealReset##Name(); }                   \
    };                                                                             \
    template<> struct DBFunc<CBioseq_set_EditHandle, Type>                         \
    {                                                                              \
        static void Set(IEditSaver& s, const CBioseq_set_Handle& h, const Type& v, \
                        IEditSaver::ECallMode m) { s.BioseqSet##Name##Set(h, v, m); } \
        static void Reset(IEditSaver& s, const CBioseq_set_Handle& h,              \
                          IEditSaver::ECallMode m) { s.BioseqSet##Name##Reset(h, m); } \
    };

// Name is pasted into the call names: Level gives IsSetLevel, GetLevel, x_RealSetLevel and
// x_RealResetLevel, with the reports BioseqSetLevelSet and BioseqSetLevelReset. A second field of
// the same type would define the same specialisation twice and not compile, so it would need a
// type of its own.
VORN_SET_OBJECT_FIELD(CObject_id, Id)
VORN_SET_OBJECT_FIELD(CDbtag, Coll)
VORN_SET_FIELD(CBioseq_set_Base::TLevel, Level)
VORN_SET_FIELD(CBioseq_set_Base::EClass, Class)
VORN_SET_OBJECT_FIELD(CDate, Date)

#undef VORN_SET_FIELD
#undef VORN_SET_OBJECT_FIELD

// a string is kept as a copy and given to the setter as one
template<> struct SEditField<CBioseq_set_EditHandle, std::string>
{
    typedef CBioseq_set_EditHandle H;
    // For a set handle, std::string stands for the release field.
    static bool IsSet(const H& h) { return h.IsSetRelease(); }
    static const std::string& Get(const H& h) { return h.GetRelease(); }
    static void Set(const H& h, const std::string& v)
    {
        // v refers to the string held by the command or its memento, which is read again for the
        // saver's report. The setter gets a separate string, so whatever it does to its argument
        // leaves that one unchanged.
        std::string copy(v);
        h.x_RealSetRelease(copy);
    }
    static void Reset(const H& h) { h.x_RealResetRelease(); }
};
template<> struct DBFunc<CBioseq_set_EditHandle, std::string>
{
    static void Set(IEditSaver& s, const CBioseq_set_Handle& h, const std::string& v,
                    IEditSaver::ECallMode m) { s.BioseqSetReleaseSet(h, v, m); }
    static void Reset(IEditSaver& s, const CBioseq_set_Handle& h, IEditSaver::ECallMode m)
    { s.BioseqSetReleaseReset(h, m); }
};

// the fields of a bioseq's Seq-inst: each value type names one field
#define VORN_SEQ_FIELD(Type, Name)                                                   \
    template<> struct SEditField<CBioseq_EditHandle, Type>                         \
    {                                                                              \
        typedef CBioseq_EditHandle H;                                              \
        static bool IsSet(const H& h) { return h.IsSet##Name(); }                  \
        static Type Get(const H& h) { return h.Get##Name(); }                      \
        static void Set(const H& h, Type v) { h.x_RealSet##Name(v); }              \
        static void Reset(const H& h) { h.x_RealReset##Name(); }                   \
    };                                                                             \
    template<> struct DBFunc<CBioseq_EditHandle, Type>                             \
    {                                                                              \
        static void Set(IEditSaver& s, const CBioseq_Handle& h, Type v,            \
                        IEditSaver::ECallMode m) { s.Set##Name(h, v, m); }         \
        static void Reset(IEditSaver& s, const CBioseq_Handle& h,                  \
                          IEditSaver::ECallMode m) { s.Reset##Name(h, m); }        \
    };
// The object form again, with the same reference rules as for sets. The reports differ in naming:
// Set or Reset comes before the field name here, and after it for sets.
#define VORN_SEQ_OBJECT_FIELD(Type, Name)                                            \
    template<> struct SEditField<CBioseq_EditHandle, Type>                         \
    {                                                                              \
        typedef CBioseq_EditHandle H;                                              \
        static bool IsSet(const H& h) { return h.IsSet##Name(); }                  \
        static const Type& Get(const H& h) { return h.Get##Name(); }               \
        static void Set(const H& h, Type& v) { h.x_RealSet##Name(v); }             \
        static void Reset(const H& h) { h.x_RealReset##Name(); }                   \
    };                                                                             \
    template<> struct DBFunc<CBioseq_EditHandle, Type>                             \
    {                                                                              \
        static void Set(IEditSaver& s, const CBioseq_Handle& h, const Type& v,     \
                        IEditSaver::ECallMode m) { s.Set##Name(h, v, m); }         \
        static void Reset(IEditSaver& s, const CBioseq_Handle& h,                  \
                          IEditSaver::ECallMode m) { s.Reset##Name(h, m); }        \
    };

// Inst stands for the whole Seq-inst and the others for its parts. Inst_Length with TSeqPos, for
// example, gives IsSetInst_Length, GetInst_Length and x_RealSetInst_Length, reported through
// SetInst_Length and ResetInst_Length. The enums ERepr, EMol, ETopology and EStrand are distinct
// types, so each can name its own field.
VORN_SEQ_OBJECT_FIELD(CSeq_inst, Inst)
VORN_SEQ_FIELD(CSeq_inst::ERepr, Inst_Repr)
VORN_SEQ_FIELD(CSeq_inst::EMol, Inst_Mol)
VORN_SEQ_FIELD(TSeqPos, Inst_Length)
VORN_SEQ_OBJECT_FIELD(CInt_fuzz, Inst_Fuzz)
VORN_SEQ_FIELD(CSeq_inst::ETopology, Inst_Topology)
VORN_SEQ_FIELD(CSeq_inst::EStrand, Inst_Strand)
VORN_SEQ_OBJECT_FIELD(CSeq_data, Inst_Seq_data)
VORN_SEQ_OBJECT_FIELD(CSeq_ext, Inst_Ext)
VORN_SEQ_OBJECT_FIELD(CSeq_hist, Inst_Hist)

#undef VORN_SEQ_FIELD
#undef VORN_SEQ_OBJECT_FIELD

} // namespace objects
} // namespace vorn

#endif
