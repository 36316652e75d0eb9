// ASN.1 binary read through the shared Object-id hook: a run of Object-ids
// read one by one, or database tags and user objects whose ids the hook
// replaces; equal ids must come out as one object.
#include <objects/general/read_shared_object_id_hook.hpp>
#include <objects/general/Dbtag.hpp>
#include <objects/general/User_object.hpp>
#include <serial/objectinfo.hpp>
#include <serial/objistr.hpp>
#include <corelib/vorndiag.hpp>

#include <cstdlib>
#include <memory>
#include <string>

using namespace vorn;
using namespace vorn::objects;

namespace {

/// Puts the shared id into the Dbtag "tag" or the User-object "type".
class CHook : public CReadSharedObjectIdHookBase
{
public:
    explicit CHook(bool user) : m_User(user) {}
    void ReadClassMember(CObjectIStream& in, const CObjectInfoMI& member) override
    {
        CObject_id& id = ReadSharedObject_id(in);
        void* obj = member.GetClassObject().GetObjectPtr();
        if (m_User) {
            static_cast<CUser_object*>(obj)->SetType(id);
        } else {
            static_cast<CDbtag*>(obj)->SetTag(id);
        }
    }

private:
    bool m_User;
};

void s_Check(CHook& hook, CObject_id& id)
{
    CObject_id& again = id.IsStr() ? hook.GetSharedObject_id(id.GetStr())
                                   : hook.GetSharedObject_id(id.GetId());
    if (&again != &id) {
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (SetDiagPostLevel(eDiag_Fatal), true);
    (void) quiet;
    if (size < 1) {
        return 0;
    }
    int mode = data[0] % 3;
    std::unique_ptr<CObjectIStream> in(CObjectIStream::CreateFromBuffer(
        eSerial_AsnBinary, reinterpret_cast<const char*>(data) + 1, size - 1));
    CRef<CHook> hook(new CHook(mode == 2));
    try {
        if (mode == 0) {
            for (int i = 0; i < 1000; ++i) {
                s_Check(*hook, hook->ReadSharedObject_id(*in));
            }
        } else if (mode == 1) {
            CObjectTypeInfo type(CDbtag::GetTypeInfo());
            CObjectTypeInfoMI(type, type.FindMemberIndex("tag")).SetLocalReadHook(*in, hook.GetPointer());
            for (int i = 0; i < 100; ++i) {
                CDbtag tag;
                in->ReadObject(&tag, CDbtag::GetTypeInfo());
                s_Check(*hook, tag.SetTag());
            }
        } else {
            CObjectTypeInfo type(CUser_object::GetTypeInfo());
            CObjectTypeInfoMI(type, type.FindMemberIndex("type")).SetLocalReadHook(*in, hook.GetPointer());
            for (int i = 0; i < 100; ++i) {
                CUser_object obj;
                in->ReadObject(&obj, CUser_object::GetTypeInfo());
                s_Check(*hook, obj.SetType());
            }
        }
    } catch (const CException&) {
        // the end of the input, or bytes that are no such object
    }
    return 0;
}
