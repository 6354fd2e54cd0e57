// The text by which the receiver's browser names itself to servers.
#ifndef PLATFORM_INCLUDE_VEXA_USER_AGENT_H_
#define PLATFORM_INCLUDE_VEXA_USER_AGENT_H_

extern "C" {

// Writes a pointer to the User-Agent text. `zero` is always 0.
// Owns: the platform; the text must stay valid and unchanged until the process ends.
// On failure, and when it leaves the pointer null: the library uses its built-in text.
int vexa_ua_get_user_agent(int zero, const char** user_agent);

}  // extern "C"

#endif  // PLATFORM_INCLUDE_VEXA_USER_AGENT_H_
