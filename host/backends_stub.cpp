/*
 * Offers no backend: every call yields null, leaving the message string untouched.
 */
#include "host/backends.h"

std::unique_ptr<penlib::Backend> CreateBackend(const HostOptions&, std::string&) {
  return nullptr;
}
