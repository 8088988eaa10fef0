// The recogniser's weights in the page: not compiled into the program (they are most of its
// size), but fetched by the page after its first page is shown (loader.js), as the file that
// ink_weights.cpp writes at build time. The model is decoded when the first hand-written entry
// is read; should the weights not have arrived by then, the program waits for them (the
// browser has its turn meanwhile, and the visitor's input waits in the page's queue).
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

#include "penlib/ink/ink_model.inc"
#include "penlib/ink/network.h"

// The page's side (page.js, through Module.orsaPage).
// The weights' address in the program's memory once `size` bytes of them have arrived, else 0.
EM_JS(int, orsa_web_model, (int size), { return Module.orsaPage.model(size); });
// Sleeps until the weights arrive.
EM_JS(void, orsa_web_wait_model, (),
      { return Asyncify.handleSleep(function(wakeUp) { Module.orsaPage.waitModel(wakeUp); }); });

namespace penlib::ink {

const int8_t* ModelWeights() {
  constexpr int kSize = static_cast<int>(std::size(ink_model::kWeights));
  for (;;) {
    if (int at = orsa_web_model(kSize)) return reinterpret_cast<const int8_t*>(at);
    orsa_web_wait_model();
  }
}

}  // namespace penlib::ink
