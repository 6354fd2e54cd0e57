#include "apps/browser/page/receiver_functions.h"

#include "vexa_config.h"

namespace browser {

void addReceiverFunctions(NativeTable* table) {
  table->push_back({"settingText", [](const Arguments& call) -> Value {
                      char text[128] = {};
                      if (vexa_config_get_string(call.text(0).c_str(), text, sizeof text) != 0) {
                        return {};
                      }
                      return std::string(text);
                    }});
  table->push_back({"settingNumber", [](const Arguments& call) -> Value {
                      int number = 0;
                      if (vexa_config_get_int(call.text(0).c_str(), &number) != 0) {
                        return {};
                      }
                      return static_cast<double>(number);
                    }});
}

}  // namespace browser
