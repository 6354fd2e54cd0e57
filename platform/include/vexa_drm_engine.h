// The DRM engine: content protection systems, their sessions and the way to a licence.
//
// Results: 0 is success, everything else failure. A null handle, and one that was destroyed, is
// refused.
//
// Most requests are answered by a callback that carries the request's ticket back. Callbacks come
// from threads of the engine, never from inside a call of this header and never after
// `vexa_drm_destroy_drm_system` has returned. The library starts the next request from inside a
// callback, so that none may be delivered with a lock of the engine held.
//
// Bytes and texts passed in either direction are valid until the call or callback returns, session
// ids excepted: one that the engine has handed out stays valid, at the same address, until its
// session is closed or its DRM system destroyed.
#ifndef PLATFORM_INCLUDE_VEXA_DRM_ENGINE_H_
#define PLATFORM_INCLUDE_VEXA_DRM_ENGINE_H_

#include <cstddef>
#include <cstdint>

// One DRM system, such as PlayReady. Null is never a valid one.
typedef void* VexaDrmSystemHandle;

// How a request went, for the engine's own logs; the library looks at `success` only.
enum VexaDrmStatus_e : int32_t {
  VEXA_DRM_STATUS_OK = 0,
  VEXA_DRM_STATUS_FAILED = 1,
};

// What a licence request is for; the library does not look at it.
enum VexaDrmSessionRequestType_e : int32_t {
  VEXA_DRM_SESSION_REQUEST_LICENSE = 0,
  VEXA_DRM_SESSION_REQUEST_RENEWAL = 1,
  VEXA_DRM_SESSION_REQUEST_RELEASE = 2,
};

// Whether a key may be used, in the order of MediaKeyStatus of Encrypted Media Extensions.
enum VexaDrmKeyStatus_e : int32_t {
  VEXA_DRM_KEY_STATUS_USABLE = 0,
  VEXA_DRM_KEY_STATUS_EXPIRED = 1,
  VEXA_DRM_KEY_STATUS_RELEASED = 2,
  VEXA_DRM_KEY_STATUS_OUTPUT_RESTRICTED = 3,
  VEXA_DRM_KEY_STATUS_OUTPUT_DOWNSCALED = 4,
  VEXA_DRM_KEY_STATUS_PENDING = 5,
  VEXA_DRM_KEY_STATUS_INTERNAL_ERROR = 6,
};

// A key's id as ISO/IEC 23001-7 writes it (big-endian UUID).
struct VexaDrmKeyID_t {
  uint8_t bytes[16];
};

// The receiver of a DRM system's reports; `user_data` comes back as the first argument. Travels by
// value. Every failure of a request whose result is not looked at must come as a callback with
// `success` false and the request's ticket, or the page waits for ever.
struct VexaDrmCallbacks {
  // A session exists. The ticket is the engine's business here.
  void (*session_created)(void* user_data, int ticket, VexaDrmStatus_e status,
                          const void* session_id, int session_id_size, bool success);
  // A licence request is ready for `url`, a terminated text.
  void (*session_update_request)(void* user_data, int ticket, VexaDrmStatus_e status,
                                 VexaDrmSessionRequestType_e type, const void* session_id,
                                 int session_id_size, const void* request, int request_size,
                                 const char* url, bool success);
  // A licence is installed.
  void (*session_update)(void* user_data, int ticket, VexaDrmStatus_e status,
                         const void* session_id, int session_id_size, bool success);
  void (*session_close)(void* user_data, int ticket, VexaDrmStatus_e status, const void* session_id,
                        int session_id_size, bool success);
  // The licence server has answered. Any answer it gives is a success, a SOAP fault included;
  // failure means that there is none.
  void (*server_response)(void* user_data, int ticket, VexaDrmStatus_e status, const void* response,
                          int response_size, bool success);
  void (*key_status_changed)(void* user_data, const void* session_id, int session_id_size,
                             int key_count, const VexaDrmKeyID_t* key_ids,
                             const VexaDrmKeyStatus_e* key_statuses);
};

static_assert(sizeof(VexaDrmCallbacks) == 6 * sizeof(void*), "six words");
static_assert(offsetof(VexaDrmCallbacks, session_created) == 0 * sizeof(void*));
static_assert(offsetof(VexaDrmCallbacks, session_update_request) == 1 * sizeof(void*));
static_assert(offsetof(VexaDrmCallbacks, session_update) == 2 * sizeof(void*));
static_assert(offsetof(VexaDrmCallbacks, session_close) == 3 * sizeof(void*));
static_assert(offsetof(VexaDrmCallbacks, server_response) == 4 * sizeof(void*));
static_assert(offsetof(VexaDrmCallbacks, key_status_changed) == 5 * sizeof(void*));
static_assert(sizeof(VexaDrmKeyID_t) == 16);

extern "C" {

// Sets the DRM module up; called when the agent is made, once per process in practice.
int vexa_drm_init(void);

// Creates a DRM system by its key system name ("com.microsoft.playready") and writes its handle.
// On failure: `*out` may hold anything.
int vexa_drm_create_drm_system(const char* key_system, void* user_data, VexaDrmCallbacks callbacks,
                               VexaDrmSystemHandle* out);

// Ends a DRM system with all its sessions. Must not deliver a callback after it has returned.
// Called from another thread, destroy waits until the callback in progress has returned; it is the
// one call that waits. Called from inside a callback, that callback is the last one.
int vexa_drm_destroy_drm_system(VexaDrmSystemHandle drm_system);

// Opens a session. `zero` is always 0; `session_or_null` is the id of an earlier session, or null.
// `session_created` follows. A failed creation must be a non-zero result, and no callback follows.
int vexa_drm_create_session(VexaDrmSystemHandle drm_system, int zero, const void* session_or_null);

// Closes a session; its id is invalid afterwards, and a call that still names it must be refused
// without reading it. `zero` is always 0. `session_close` may follow.
int vexa_drm_close_session(VexaDrmSystemHandle drm_system, int zero, const void* session,
                           int session_size);

// Makes a licence request from initialisation data: a `pssh` box of ISO/IEC 23001-7, its type named
// "video/mp4"; null with a size when memory was out. `two` is always 2 and `zero` always 0.
// `session_update_request` follows with the same ticket; the return value is ignored.
int vexa_drm_generate_request(VexaDrmSystemHandle drm_system, int ticket, const void* session,
                              int session_size, const char* init_data_type, int two,
                              const void* init_data, unsigned int init_data_size, int zero);

// Posts a licence request to `url`; must not wait for the answer. `server_response` follows with
// the same ticket, within a time limit of the engine's. A non-zero result is a failure without
// a callback.
int vexa_drm_request_key_from_server(VexaDrmSystemHandle drm_system, int ticket, const char* url,
                                     const void* request, int request_size);

// Installs the licence server's answer in a session. `session_update` follows with the same ticket;
// the return value is ignored.
int vexa_drm_update_session(VexaDrmSystemHandle drm_system, int ticket, const void* response,
                            int response_size, const void* session, int session_size);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_DRM_ENGINE_H_
