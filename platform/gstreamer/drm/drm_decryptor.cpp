#include "platform/gstreamer/drm/drm_decryptor.h"

#include <gst/base/gstbasetransform.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string_view>

#include "platform/gstreamer/base/gst_ref.h"
#include "platform/gstreamer/drm/decode_probe.h"
#include "platform/gstreamer/drm/drm_cipher.h"
#include "platform/gstreamer/drm/drm_key_store.h"
#include "platform/gstreamer/drm/drm_playready.h"

namespace {

using vexa_gst::ContentKey;
using vexa_gst::GstRef;
using vexa_gst::KeyId;
using vexa_gst::KeyStore;
using vexa_gst::SampleProtection;

// Long enough for a page that has to ask its own server first, short enough for a viewer.
constexpr std::chrono::milliseconds kKeyLimit{10000};

constexpr char kMessageName[] = "vexa-drm-init-data";
constexpr char kDataField[] = "data";
constexpr char kOriginalType[] = "original-media-type";
constexpr const char* kProtectionFields[] = {GST_PROTECTION_SYSTEM_ID_CAPS_FIELD, kOriginalType,
                                             "cipher-mode"};
constexpr const char* kProtectedTypes[] = {"application/x-cenc", "application/x-cbcs"};

struct Held {
  std::atomic<bool> is_cancelled{false};
  // The rest belongs to the streaming thread.
  bool is_cbcs = false;
  GstRef<GstCaps> media;
  ContentKey key{};
  bool is_key_proven = false;
};

struct VexaDrmDecryptor {
  GstBaseTransform parent;
  Held* held;
};

struct VexaDrmDecryptorClass {
  GstBaseTransformClass parent;
};

G_DEFINE_TYPE(VexaDrmDecryptor, vexa_drm_decryptor, GST_TYPE_BASE_TRANSFORM)

Held* heldOf(gpointer instance) { return static_cast<VexaDrmDecryptor*>(instance)->held; }

// --- Caps: the protected stream's are those of the media under another name ---

GstStructure* unprotected(const GstStructure* structure) {
  const gchar* name = gst_structure_get_string(structure, kOriginalType);
  if (name == nullptr) {
    return nullptr;
  }
  GstStructure* media = gst_structure_copy(structure);
  gst_structure_set_name(media, name);
  for (const char* field : kProtectionFields) {
    gst_structure_remove_field(media, field);
  }
  return media;
}

GstCaps* transformCaps(GstBaseTransform* element, GstPadDirection direction, GstCaps* caps,
                       GstCaps* filter) {
  if (gst_caps_is_any(caps) == TRUE) {
    return gst_pad_get_pad_template_caps(direction == GST_PAD_SINK
                                             ? GST_BASE_TRANSFORM_SRC_PAD(element)
                                             : GST_BASE_TRANSFORM_SINK_PAD(element));
  }
  GstCaps* result = gst_caps_new_empty();
  for (guint i = 0; i < gst_caps_get_size(caps); ++i) {
    const GstStructure* structure = gst_caps_get_structure(caps, i);
    if (direction == GST_PAD_SINK) {
      GstStructure* media = unprotected(structure);
      if (media != nullptr) {
        gst_caps_append_structure(result, media);
      }
      continue;
    }
    for (const char* type : kProtectedTypes) {
      GstStructure* sealed = gst_structure_copy(structure);
      gst_structure_set(sealed, kOriginalType, G_TYPE_STRING, gst_structure_get_name(structure),
                        GST_PROTECTION_SYSTEM_ID_CAPS_FIELD, G_TYPE_STRING,
                        vexa_gst::kPlayReadySystemId, nullptr);
      gst_structure_set_name(sealed, type);
      gst_caps_append_structure(result, sealed);
    }
  }
  if (filter == nullptr) {
    return result;
  }
  GstCaps* common = gst_caps_intersect_full(filter, result, GST_CAPS_INTERSECT_FIRST);
  gst_caps_unref(result);
  return common;
}

gboolean setCaps(GstBaseTransform* element, GstCaps* protected_caps, GstCaps* media_caps) {
  heldOf(element)->media.reset(gst_caps_ref(media_caps));
  const GstStructure* structure = gst_caps_get_structure(protected_caps, 0);
  heldOf(element)->is_cbcs =
      gst_structure_has_name(structure, "application/x-cbcs") == TRUE ||
      g_strcmp0(gst_structure_get_string(structure, "cipher-mode"), "cbcs") == 0;
  return TRUE;
}

// --- Samples ---

// The bytes of a buffer field; empty when there is none.
std::string bytesOf(const GstStructure* info, const char* field) {
  const GValue* value = gst_structure_get_value(info, field);
  if (value == nullptr || !GST_VALUE_HOLDS_BUFFER(value)) {
    return {};
  }
  GstBuffer* buffer = gst_value_get_buffer(value);
  if (buffer == nullptr) {
    return {};
  }
  std::string bytes(gst_buffer_get_size(buffer), '\0');
  gst_buffer_extract(buffer, 0, bytes.data(), bytes.size());
  return bytes;
}

guint numberOf(const GstStructure* info, const char* field) {
  guint number = 0;
  gst_structure_get_uint(info, field, &number);
  return number;
}

// A list of subsamples: 16 bits in the clear, 32 bits protected, big-endian.
bool readSubsamples(const GstStructure* info, std::vector<vexa_gst::Subsample>* subsamples) {
  constexpr size_t kEntry = 6;
  constexpr size_t kClearSize = 2;
  const size_t count = numberOf(info, "subsample_count");
  const std::string bytes = bytesOf(info, "subsamples");
  if (count > bytes.size() / kEntry) {
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    size_t fields[2] = {};
    for (size_t byte = 0; byte < kEntry; ++byte) {
      size_t& field = fields[byte < kClearSize ? 0 : 1];
      field = field << 8 | static_cast<uint8_t>(bytes[i * kEntry + byte]);
    }
    subsamples->push_back({fields[0], fields[1]});
  }
  return true;
}

bool readProtection(const GstStructure* info, bool is_cbcs, KeyId* id, SampleProtection* result) {
  const std::string id_bytes = bytesOf(info, "kid");
  const std::string iv = bytesOf(info, "iv");
  if (id_bytes.size() != id->size() || iv.empty() || iv.size() > result->iv.size()) {
    return false;
  }
  std::memcpy(id->data(), id_bytes.data(), id->size());
  // An IV of 8 bytes is the upper half; the lower one counts the blocks.
  std::memcpy(result->iv.data(), iv.data(), iv.size());
  result->scheme = is_cbcs ? SampleProtection::Scheme::kCbcs : SampleProtection::Scheme::kCenc;
  result->crypt_blocks = numberOf(info, "crypt_byte_block");
  result->skip_blocks = numberOf(info, "skip_byte_block");
  return readSubsamples(info, &result->subsamples);
}

GstFlowReturn obtainKey(GstBaseTransform* element, const KeyId& id) {
  Held* held = heldOf(element);
  ContentKey key{};
  // Looked up for each sample: a key goes with its session, and a licence may be renewed.
  switch (KeyStore::instance().await(id, held->is_cancelled, kKeyLimit, &key)) {
    case KeyStore::Wait::kFound:
      if (held->key != key) {
        held->is_key_proven = false;
      }
      held->key = key;
      return GST_FLOW_OK;
    case KeyStore::Wait::kCancelled:
      return GST_FLOW_FLUSHING;
    case KeyStore::Wait::kTimedOut:
      break;
  }
  GST_ELEMENT_ERROR(element, STREAM, DECRYPT_NOKEY, ("There is no licence for this media."),
                    (nullptr));
  return GST_FLOW_ERROR;
}

GstFlowReturn transformInPlace(GstBaseTransform* element, GstBuffer* buffer) {
  GstProtectionMeta* meta = gst_buffer_get_protection_meta(buffer);
  gboolean is_encrypted = FALSE;
  if (meta == nullptr ||
      gst_structure_get_boolean(meta->info, "encrypted", &is_encrypted) == FALSE ||
      is_encrypted == FALSE) {
    return GST_FLOW_OK;
  }
  KeyId id{};
  SampleProtection protection;
  if (!readProtection(meta->info, heldOf(element)->is_cbcs, &id, &protection)) {
    GST_ELEMENT_ERROR(element, STREAM, DEMUX, ("The protection of this media is damaged."),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  const GstFlowReturn result = obtainKey(element, id);
  if (result != GST_FLOW_OK) {
    return result;
  }
  GstMapInfo map;
  if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE) == FALSE) {
    return GST_FLOW_ERROR;
  }
  Held* held = heldOf(element);
  const bool is_decrypted = vexa_gst::decryptSample(held->key, protection, map.data, map.size);
  // One sample that decodes by itself is enough; probing all of them would decode everything twice.
  const bool is_probed = is_decrypted && !held->is_key_proven &&
                         !GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
  const bool is_noise =
      is_probed && !vexa_gst::decodesCleanly(held->media.get(), map.data, map.size);
  held->is_key_proven = held->is_key_proven || is_probed;
  gst_buffer_unmap(buffer, &map);
  if (!is_decrypted) {
    GST_ELEMENT_ERROR(element, STREAM, DEMUX, ("A sample of this media is damaged."), (nullptr));
    return GST_FLOW_ERROR;
  }
  if (is_noise) {
    GST_ELEMENT_ERROR(element, STREAM, DECODE, ("The key of the licence is not this media's."),
                      (nullptr));
    return GST_FLOW_ERROR;
  }
  gst_buffer_remove_meta(buffer, reinterpret_cast<GstMeta*>(meta));
  return GST_FLOW_OK;
}

// --- Events and states ---

void postInitData(GstBaseTransform* element, GstEvent* event) {
  const gchar* system = nullptr;
  GstBuffer* data = nullptr;
  gst_event_parse_protection(event, &system, &data, nullptr);
  if (data == nullptr || g_ascii_strcasecmp(system, vexa_gst::kPlayReadySystemId) != 0) {
    return;
  }
  GstStructure* structure =
      gst_structure_new(kMessageName, kDataField, GST_TYPE_BUFFER, data, nullptr);
  gst_element_post_message(GST_ELEMENT(element),
                           gst_message_new_element(GST_OBJECT(element), structure));
}

void cancel(gpointer instance, bool is_cancelled) {
  heldOf(instance)->is_cancelled = is_cancelled;
  if (is_cancelled) {
    KeyStore::instance().wake();
  }
}

gboolean onSinkEvent(GstBaseTransform* element, GstEvent* event) {
  switch (GST_EVENT_TYPE(event)) {
    case GST_EVENT_PROTECTION:
      postInitData(element, event);
      break;
    case GST_EVENT_FLUSH_START:
      cancel(element, true);
      break;
    case GST_EVENT_FLUSH_STOP:
      cancel(element, false);
      break;
    default:
      break;
  }
  return GST_BASE_TRANSFORM_CLASS(vexa_drm_decryptor_parent_class)->sink_event(element, event);
}

// Before the pads are shut: shutting them waits for the streaming thread, which may wait for a key.
GstStateChangeReturn changeState(GstElement* element, GstStateChange change) {
  if (change == GST_STATE_CHANGE_READY_TO_PAUSED) {
    cancel(element, false);
  }
  if (change == GST_STATE_CHANGE_PAUSED_TO_READY) {
    cancel(element, true);
  }
  return GST_ELEMENT_CLASS(vexa_drm_decryptor_parent_class)->change_state(element, change);
}

void finalize(GObject* object) {
  delete heldOf(object);
  G_OBJECT_CLASS(vexa_drm_decryptor_parent_class)->finalize(object);
}

void vexa_drm_decryptor_init(VexaDrmDecryptor* element) {
  element->held = new Held;
  gst_base_transform_set_in_place(GST_BASE_TRANSFORM(element), TRUE);
  gst_base_transform_set_gap_aware(GST_BASE_TRANSFORM(element), FALSE);
}

void vexa_drm_decryptor_class_init(VexaDrmDecryptorClass* type) {
  G_OBJECT_CLASS(type)->finalize = finalize;
  GstElementClass* element = GST_ELEMENT_CLASS(type);
  element->change_state = changeState;
  gst_element_class_set_static_metadata(
      element, "Common Encryption decryptor", "Decryptor/Video/Audio",
      "Decrypts samples with the keys of this process's licences", "The adaptor's developers");
  GstCaps* sealed = gst_caps_new_empty();
  for (const char* name : kProtectedTypes) {
    gst_caps_append_structure(
        sealed, gst_structure_new(name, GST_PROTECTION_SYSTEM_ID_CAPS_FIELD, G_TYPE_STRING,
                                  vexa_gst::kPlayReadySystemId, nullptr));
  }
  gst_element_class_add_pad_template(
      element, gst_pad_template_new("sink", GST_PAD_SINK, GST_PAD_ALWAYS, sealed));
  gst_caps_unref(sealed);
  GstCaps* media = gst_caps_new_any();
  gst_element_class_add_pad_template(
      element, gst_pad_template_new("src", GST_PAD_SRC, GST_PAD_ALWAYS, media));
  gst_caps_unref(media);
  GstBaseTransformClass* transform = GST_BASE_TRANSFORM_CLASS(type);
  transform->transform_caps = transformCaps;
  transform->set_caps = setCaps;
  transform->transform_ip = transformInPlace;
  transform->sink_event = onSinkEvent;
  transform->transform_ip_on_passthrough = FALSE;
}

}  // namespace

namespace vexa_gst {

void registerDecryptor() {
  static const bool is_registered =
      gst_element_register(nullptr, "vexadrmdecryptor", GST_RANK_PRIMARY + 256,
                           vexa_drm_decryptor_get_type()) == TRUE;
  static_cast<void>(is_registered);
}

bool readInitDataMessage(GstMessage* message, InitDataType* type, std::string* data) {
  const GstStructure* structure = gst_message_get_structure(message);
  if (structure == nullptr || gst_structure_has_name(structure, kMessageName) == FALSE) {
    return false;
  }
  *data = bytesOf(structure, kDataField);
  *type = InitDataType::kUnknown;
  if (playReadyObjectOfBoxes(*data)) {
    *type = InitDataType::kBox;
  } else if (readPlayReadyObject(*data)) {
    *type = InitDataType::kObject;
  }
  return true;
}

}  // namespace vexa_gst
