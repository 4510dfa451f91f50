# Compiler flags shared by every target of the project.
add_compile_options(-Wall -Wextra)
if(MCB_WERROR)
  add_compile_options(-Werror)
endif()
if(MCB_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(MCB_FUZZ)
  # Coverage feedback for libFuzzer from the libraries, not only from the entry points.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
