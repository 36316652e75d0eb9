// The chain of ID2 processors a reader is built with.

#include <objtools/data_loaders/velbrin/id2reader_base.hpp>

#include <corelib/vorndiag.hpp>
#include <corelib/vorn_param.hpp>
#include <corelib/vornstr.hpp>
#include <objects/id2/ID2_Request.hpp>
#include <objects/id2/ID2_Request_Packet.hpp>

#include <string>
#include <vector>

namespace vorn {
namespace objects {

VORN_PARAM_DECL(std::string, VELBRIN, ID2_PROCESSOR);
VORN_PARAM_DEF_EX(std::string, VELBRIN, ID2_PROCESSOR, "", fParam_NoThread,
                  VELBRIN_ID2_PROCESSOR);

void CId2ReaderBase::x_LoadProcessors(void)
{
    const std::string list = VORN_PARAM_TYPE(VELBRIN, ID2_PROCESSOR)::GetDefault();
    if (list.empty()) {
        return;
    }
    std::vector<std::string> names;
    NStr::Split(list, ";", names);
    for (const std::string& name : names) {
        CRef<CID2Processor> processor;
        try {
            processor = CreateID2Processor(name);
        } catch (const CException& e) {
            ERR_POST_XX(1411, 15, "CId2ReaderBase: cannot load ID2 processor " << name
                                                                                << ": " << e);
            continue;
        }
        SProcessorInfo info;
        info.processor = processor;
        info.context = processor->CreateContext();
        // Each processor sees the init packet once, before any data packet;
        // what it answers to it is not used.
        CID2_Request_Packet init;
        CRef<CID2_Request> request(new CID2_Request);
        request->SetRequest().SetInit();
        x_SetContextData(*request);
        init.Set().push_back(request);
        CID2Processor::TReplies replies;
        processor->ProcessPacket(info.context.GetPointerOrNull(), init, replies);
        m_Processors.push_back(info);
    }
}

} // namespace objects
} // namespace vorn
