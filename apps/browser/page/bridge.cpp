#include "apps/browser/page/bridge.h"

#include <limits>
#include <utility>

#include "apps/browser/page/document_type.h"
#include "apps/browser/page/scripts.h"

namespace browser {
namespace {

struct Unref {
  void operator()(void* object) const { g_object_unref(object); }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

struct Free {
  void operator()(char* text) const { g_free(text); }
};
using Text = std::unique_ptr<char, Free>;

// The arguments of one call: borrowed values of the page's engine.
class JscArguments final : public Arguments {
 public:
  explicit JscArguments(GPtrArray* values) : values_(values) {}

  double number(size_t index) const override {
    JSCValue* value = at(index);
    const bool is_number = value != nullptr && jsc_value_is_number(value) != FALSE;
    return is_number ? jsc_value_to_double(value) : std::numeric_limits<double>::quiet_NaN();
  }
  bool flag(size_t index) const override {
    JSCValue* value = at(index);
    return value != nullptr && jsc_value_is_boolean(value) != FALSE &&
           jsc_value_to_boolean(value) != FALSE;
  }
  std::string text(size_t index) const override {
    JSCValue* value = at(index);
    if (value == nullptr || jsc_value_is_string(value) == FALSE) {
      return {};
    }
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    std::string copy(data, size);
    g_bytes_unref(bytes);
    return copy;
  }
  Bytes bytes(size_t index) const override {
    JSCValue* value = at(index);
    if (value == nullptr) {
      return {};
    }
    gsize size = 0;
    if (jsc_value_is_typed_array(value) != FALSE) {
      gsize length = 0;
      void* data = jsc_value_typed_array_get_data(value, &length);
      size = jsc_value_typed_array_get_size(value);
      return {static_cast<uint8_t*>(data), size};
    }
    if (jsc_value_is_array_buffer(value) != FALSE) {
      void* data = jsc_value_array_buffer_get_data(value, &size);
      return {static_cast<uint8_t*>(data), size};
    }
    return {};
  }

 private:
  JSCValue* at(size_t index) const {
    return index < values_->len ? static_cast<JSCValue*>(g_ptr_array_index(values_, index))
                                : nullptr;
  }

  GPtrArray* const values_;
};

JSCValue* toJsc(JSCContext* context, const Value& value) {
  if (const bool* flag = std::get_if<bool>(&value)) {
    return jsc_value_new_boolean(context, *flag ? TRUE : FALSE);
  }
  if (const double* number = std::get_if<double>(&value)) {
    return jsc_value_new_number(context, *number);
  }
  if (const std::string* text = std::get_if<std::string>(&value)) {
    GBytes* bytes = g_bytes_new(text->data(), text->size());
    JSCValue* result = jsc_value_new_string_from_bytes(context, bytes);
    g_bytes_unref(bytes);
    return result;
  }
  return jsc_value_new_undefined(context);
}

// Handlers of the page run inside handlers of ours: their errors end there, on the console.
void reportException(JSCContext* context) {
  JSCException* exception = jsc_context_get_exception(context);
  if (exception == nullptr) {
    return;
  }
  const Text report(jsc_exception_report(exception));
  g_printerr("vexa-browser: %s\n", report.get());
  jsc_context_clear_exception(context);
}

void runTasks(TaskQueue* tasks) {
  // A source of its own each time: `run` must not happen inside a call of the page, whatever thread
  // wakes it.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer queue) -> gboolean {
        static_cast<TaskQueue*>(queue)->run();
        return G_SOURCE_REMOVE;
      },
      tasks, nullptr);
}

}  // namespace

// The scripts and the room of one document. Functions that a document's scripts still hold after
// its end keep it alive, and do nothing.
class Bridge::Document {
 public:
  Document(const DocumentRoom::Process& process, const std::string& url, DocumentRoom::Trace trace)
      : room_(
            process, url,
            [this](int id, const std::string& name, double a, double b, const std::string& text) {
              call(id, name, a, b, text);
            },
            std::move(trace)) {}

  DocumentRoom& room() { return room_; }
  void setSink(JSCValue* sink) { sink_.reset(JSC_VALUE(g_object_ref(sink))); }

  void close() {
    room_.close();
    sink_.reset();  // a reference that is kept keeps the whole page alive
  }

  // True when the scripts' function returned true.
  bool call(int id, const std::string& name, double a, double b, const std::string& text) {
    if (sink_ == nullptr) {
      return false;
    }
    const Ref<JSCValue> sink(JSC_VALUE(g_object_ref(sink_.get())));
    JSCContext* context = jsc_value_get_context(sink.get());
    const Ref<JSCValue> text_value(toJsc(context, text));
    const Ref<JSCValue> result(jsc_value_function_call(
        sink.get(), G_TYPE_INT, id, G_TYPE_STRING, name.c_str(), G_TYPE_DOUBLE, a, G_TYPE_DOUBLE, b,
        JSC_TYPE_VALUE, text_value.get(), G_TYPE_NONE));
    reportException(context);
    return result != nullptr && jsc_value_is_boolean(result.get()) != FALSE &&
           jsc_value_to_boolean(result.get()) != FALSE;
  }

 private:
  DocumentRoom room_;
  Ref<JSCValue> sink_;
};

namespace {

// What a native function of a document holds.
struct Closure {
  std::shared_ptr<void> document;  // keeps the function and the room alive
  DocumentRoom* room;
  NativeFunction function;
};

JSCValue* callNative(GPtrArray* values, gpointer data) {
  auto* closure = static_cast<Closure*>(data);
  JSCContext* context = jsc_context_get_current();
  if (closure->room->closed()) {
    return jsc_value_new_undefined(context);
  }
  const std::shared_ptr<void> document = closure->document;
  return toJsc(context, closure->function(JscArguments(values)));
}

void putFunction(JSCContext* context, JSCValue* object, const char* name, GCallback callback,
                 gpointer data, GDestroyNotify release) {
  const Ref<JSCValue> function(
      jsc_value_new_function_variadic(context, name, callback, data, release, JSC_TYPE_VALUE));
  jsc_value_object_set_property(object, name, function.get());
}

// Evaluates the scripts: the first makes what they share, the others get it.
void runScripts(JSCContext* context, JSCValue* native) {
  Ref<JSCValue> shared;
  for (const Script& script : scripts()) {
    const Ref<JSCValue> function(jsc_context_evaluate_with_source_uri(
        context, script.text, static_cast<gssize>(script.size), script.name, 1));
    reportException(context);
    if (function == nullptr || jsc_value_is_function(function.get()) == FALSE) {
      continue;
    }
    Ref<JSCValue> result(
        shared == nullptr
            ? jsc_value_function_call(function.get(), JSC_TYPE_VALUE, native, G_TYPE_NONE)
            : jsc_value_function_call(function.get(), JSC_TYPE_VALUE, native, JSC_TYPE_VALUE,
                                      shared.get(), G_TYPE_NONE));
    reportException(context);
    if (shared == nullptr) {
      shared = std::move(result);
    }
  }
}

}  // namespace

Bridge::Bridge(AddFunctions add_functions, DocumentRoom::Process process, Trace trace,
               OnBroken on_broken)
    : add_functions_(std::move(add_functions)),
      trace_(std::move(trace)),
      on_broken_(std::move(on_broken)),
      tasks_([this] { runTasks(&tasks_); }),
      drm_(&tasks_),
      process_(std::move(process)) {
  process_.tasks = &tasks_;
  process_.drm = &drm_;
}

// What a document's scripts ask of the bridge itself.
void Bridge::addOwnFunctions(WebKitWebPage* page, WebKitFrame* frame, NativeTable* table) {
  const uint64_t frame_id = webkit_frame_get_id(frame);
  table->push_back({"endDocument", [this, frame_id](const Arguments&) -> Value {
                      endDocument(frame_id);
                      return {};
                    }});
  if (webkit_frame_is_main_frame(frame) != FALSE) {
    table->push_back({"documentIsBroken", [this, page](const Arguments&) -> Value {
                        on_broken_(page);
                        return {};
                      }});
  }
  table->push_back({"readable", [](const Arguments& call) -> Value {
                      std::string encoding = "UTF-8";  // of texts of the engine
                      return readable(call.text(0), &encoding);
                    }});
  table->push_back({"pageState", [this](const Arguments& call) -> Value {
                      const auto found = page_state_.find(call.text(0));
                      return found == page_state_.end() ? Value{} : Value{found->second};
                    }});
  table->push_back({"setPageState", [this](const Arguments& call) -> Value {
                      page_state_[call.text(0)] = call.text(1);
                      return {};
                    }});
  if (trace_ != nullptr) {
    table->push_back({"trace", [this, page](const Arguments& call) -> Value {
                        trace_(page, call.text(0));
                        return {};
                      }});
  }
}

void Bridge::beginDocument(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame) {
  const uint64_t frame_id = webkit_frame_get_id(frame);
  if (webkit_frame_is_main_frame(frame) != FALSE) {
    endAll();
    main_frame_ = frame_id;
  } else {
    endDocument(frame_id);
  }
  const char* url = webkit_frame_get_uri(frame);
  DocumentRoom::Trace trace;
  if (trace_ != nullptr) {
    trace = [this, page](const std::string& fields) { trace_(page, fields); };
  }
  auto document =
      std::make_shared<Document>(process_, url == nullptr ? "about:blank" : url, std::move(trace));
  documents_[frame_id] = document;

  // The frame's function returns a reference of the caller's.
  const Ref<JSCContext> context(webkit_frame_get_js_context_for_script_world(frame, world));
  const Ref<JSCValue> native(jsc_value_new_object(context.get(), nullptr, nullptr));
  NativeTable table;
  add_functions_(&document->room(), &table);
  addOwnFunctions(page, frame, &table);
  for (NativeRow& row : table) {
    putFunction(context.get(), native.get(), row.name.c_str(), G_CALLBACK(callNative),
                new Closure{document, &document->room(), std::move(row.function)},
                [](gpointer closure) { delete static_cast<Closure*>(closure); });
  }
  putFunction(context.get(), native.get(), "setSink",
              G_CALLBACK(+[](GPtrArray* values, gpointer data) -> JSCValue* {
                if (values->len == 1) {
                  (*static_cast<std::shared_ptr<Document>*>(data))
                      ->setSink(static_cast<JSCValue*>(g_ptr_array_index(values, 0)));
                }
                return jsc_value_new_undefined(jsc_context_get_current());
              }),
              new std::shared_ptr<Document>(document),
              [](gpointer data) { delete static_cast<std::shared_ptr<Document>*>(data); });
  runScripts(context.get(), native.get());
}

bool Bridge::sendKey(int code) {
  const auto found = documents_.find(main_frame_);
  if (found == documents_.end()) {
    return false;
  }
  const std::shared_ptr<Document> document = found->second;
  return document->call(0, "key", code, 0, "");
}

void Bridge::endDocument(uint64_t frame_id) {
  const auto found = documents_.find(frame_id);
  if (found == documents_.end()) {
    return;
  }
  const std::shared_ptr<Document> document = std::move(found->second);
  documents_.erase(found);
  document->close();
  // A handler that runs now may be one of its own.
  tasks_.post(document, [document] {});
}

void Bridge::endAll() {
  while (!documents_.empty()) {
    endDocument(documents_.begin()->first);
  }
  drm_.reset();
  page_state_.clear();
}

}  // namespace browser
