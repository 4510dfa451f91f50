# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra)
if(MCB_WERROR)
  add_compile_options(-Werror)
endif()
# Qt makes every target position-independent; without this, g++ may not inline
# functions with external linkage even inside their own translation unit.
add_compile_options(-fno-semantic-interposition)
if(MCB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MCB_FUZZ)
  # Coverage feedback for libFuzzer from the libraries, not only from the entry points.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
