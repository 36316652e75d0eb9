#ifndef CONNECT___VORN_CONNECTOR__HPP
#define CONNECT___VORN_CONNECTOR__HPP

/// The connector interface: a connector installs its methods into a
/// meta-connector's table; connectors stack, and the top one decides the
/// behaviour of every slot it fills.

#include <connect/vorn_util.hpp>

namespace vorn {

struct SConnectorTag;
typedef SConnectorTag* CONNECTOR;
struct SMetaConnector;

typedef const char* (*FConnectorGetType)(CONNECTOR connector);
typedef char*       (*FConnectorDescr)(CONNECTOR connector);
typedef EIO_Status  (*FConnectorOpen)(CONNECTOR connector, const STimeout* timeout);
typedef EIO_Status  (*FConnectorWait)(CONNECTOR connector, EIO_Event event,
                                      const STimeout* timeout);
typedef EIO_Status  (*FConnectorWrite)(CONNECTOR connector, const void* buf, size_t size,
                                       size_t* n_written, const STimeout* timeout);
typedef EIO_Status  (*FConnectorFlush)(CONNECTOR connector, const STimeout* timeout);
typedef EIO_Status  (*FConnectorRead)(CONNECTOR connector, void* buf, size_t size,
                                      size_t* n_read, const STimeout* timeout);
typedef EIO_Status  (*FConnectorStatus)(CONNECTOR connector, EIO_Event dir);
typedef EIO_Status  (*FConnectorClose)(CONNECTOR connector, const STimeout* timeout);

typedef void (*FSetupVTable)(CONNECTOR connector);
typedef void (*FDestroy)(CONNECTOR connector);

struct SMetaConnector {
    FConnectorGetType get_type;  CONNECTOR c_get_type;
    FConnectorDescr   descr;     CONNECTOR c_descr;
    FConnectorOpen    open;      CONNECTOR c_open;
    FConnectorWait    wait;      CONNECTOR c_wait;
    FConnectorWrite   write;     CONNECTOR c_write;
    FConnectorFlush   flush;     CONNECTOR c_flush;
    FConnectorRead    read;      CONNECTOR c_read;
    FConnectorStatus  status;    CONNECTOR c_status;
    FConnectorClose   close;     CONNECTOR c_close;
    const STimeout*   default_timeout;
    STimeout          default_storage;
    CONNECTOR         list;
};
typedef SMetaConnector METACONN;

struct SConnectorTag {
    METACONN*    meta;
    FSetupVTable setup;
    FDestroy     destroy;
    void*        handle;
    CONNECTOR    next;
};

/// Pushes a free connector onto the stack and runs its setup.
EIO_Status METACONN_Insert(METACONN* meta, CONNECTOR connector);
/// Pops and destroys connectors down to (and including) the given one, or
/// all of them with none.
EIO_Status METACONN_Remove(METACONN* meta, CONNECTOR connector);

/// Fills one slot of the table with a method of this connector.
#define CONN_SET_METHOD(meta, method, function, connector)                    \
    do {                                                                      \
        (meta)->method = (function);                                          \
        (meta)->c_##method = (connector);                                     \
    } while (0)

/// The methods a connector installs, in the table's order.
struct SConnectorMethods {
    FConnectorGetType get_type;
    FConnectorDescr   descr;
    FConnectorOpen    open;
    FConnectorWait    wait;
    FConnectorWrite   write;
    FConnectorFlush   flush;
    FConnectorRead    read;
    FConnectorStatus  status;
    FConnectorClose   close;
};

/// Fills every slot of the connector's table with its methods (a null
/// method empties the slot), except that a connector without a description
/// leaves that slot to the one below it; the default time-out is a copy of
/// `timeout`, or none.
void CONNECTOR_SetMethods(CONNECTOR connector, const SConnectorMethods& methods,
                          const STimeout* timeout);

}  // namespace vorn

#endif  // CONNECT___VORN_CONNECTOR__HPP
