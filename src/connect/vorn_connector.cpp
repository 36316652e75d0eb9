// Meta-connector: the stack of connectors of a connection.

#include <connect/vorn_connector.hpp>
#include "vorn_priv.hpp"

namespace vorn {

// Keeps the connectors of a connection as a linked stack, with the newest one at the head of
// meta->list. Inserting runs the connector's setup, which can call CONNECTOR_SetMethods to fill
// the methods and default timeout of the METACONN. Removing pops from the head downwards and
// destroys connectors as it goes. Errors of both go through one log helper, whose subcode also
// picks the function name shown.
static void s_MetaLog(METACONN* meta, int subcode, const char* text)
{
    const char* type = meta->get_type ? meta->get_type(meta->c_get_type) : nullptr;
    CORE_LOGF(301, subcode, eSev_Error, subcode == 33 ? "METACONN_Insert" : "METACONN_Remove",
              "%s (connector \"%s\", error \"%s\")", text, type ? type : "UNDEF",
              IO_StatusStr(eIO_Unknown));
}

void CONNECTOR_SetMethods(CONNECTOR c, const SConnectorMethods& m, const STimeout* timeout)
{
    METACONN* meta = c->meta;
    CONN_SET_METHOD(meta, get_type, m.get_type, c);
    // A connector without a descr leaves the one set before it in place.
    if (m.descr)
        CONN_SET_METHOD(meta, descr, m.descr, c);
    CONN_SET_METHOD(meta, open,     m.open,     c);
    CONN_SET_METHOD(meta, wait,     m.wait,     c);
    CONN_SET_METHOD(meta, write,    m.write,    c);
    CONN_SET_METHOD(meta, flush,    m.flush,    c);
    CONN_SET_METHOD(meta, read,     m.read,     c);
    CONN_SET_METHOD(meta, status,   m.status,   c);
    CONN_SET_METHOD(meta, close,    m.close,    c);
    if (timeout) {
        // Copied, so the caller's structure need not outlive this call.
        meta->default_storage = *timeout;
        meta->default_timeout = &meta->default_storage;
    } else {
        meta->default_timeout = nullptr;
    }
}

EIO_Status METACONN_Insert(METACONN* meta, CONNECTOR connector)
{
    // A connector at the bottom of a stack has no next one but is not free:
    // inserting it again would link it to itself.
    if (!connector || connector->next || connector->meta || !connector->setup) {
        s_MetaLog(meta, 33, "[METACONN_Insert]  Connector is in use/uninitable");
        return eIO_Unknown;
    }
    // Set before setup runs, because CONNECTOR_SetMethods finds the METACONN through it.
    connector->meta = meta;
    connector->setup(connector);
    connector->next = meta->list;
    meta->list = connector;
    return eIO_Ok;
}

EIO_Status METACONN_Remove(METACONN* meta, CONNECTOR connector)
{
    // A null connector skips the search, and the loop below then empties the stack. Searching
    // first means that a foreign connector removes nothing.
    if (connector) {
        CONNECTOR x = meta->list;
        while (x && x != connector)
            x = x->next;
        if (!x) {
            s_MetaLog(meta, 34, "[METACONN_Remove]  Connector is not in connection");
            return eIO_Unknown;
        }
    }
    while (CONNECTOR victim = meta->list) {
        // Unlinked before destroy; afterwards only the victim's address is compared.
        meta->list = victim->next;
        victim->meta = nullptr;
        victim->next = nullptr;
        if (victim->destroy)
            victim->destroy(victim);
        if (victim == connector)
            break;
    }
    return eIO_Ok;
}

}  // namespace vorn
