# Build settings: keys and options that must not be literals in the code. The defaults are the
# values of the shipped build; a build for another backend overrides them on the cmake command line.
set(VARNEL_AES_KEY "Vn7dQ2kLm9Xr4TzA" CACHE STRING "16-byte AES-128 key of the stored user record")
set(VARNEL_AES_IV "Hp3sW8eJc1Yb6GuN" CACHE STRING "16-byte initial counter block of the stored user record")
set(VARNEL_SCRAMBLE_KEY "Kq4Vb8Nz2Rt6Wm1" CACHE STRING "key of the request-value scramble shared with the backend")
set(VARNEL_FIREBASE_API_KEY "AIzaSyVarnelDesktopClientKey00000000000" CACHE STRING "authentication project API key (39 characters)")
set(VARNEL_FIREBASE_APP_ID "1:493817265034:web:5c2f9e7a41b3d806e1f2a9" CACHE STRING "authentication project application id")
set(VARNEL_FIREBASE_SENDER_ID "493817265034" CACHE STRING "authentication project number")
set(VARNEL_FIREBASE_PROJECT_ID "varnel-desktop" CACHE STRING "authentication project id")
set(VARNEL_FIREBASE_AUTH_DOMAIN "varnel-desktop.firebaseapp.com" CACHE STRING "authentication domain")
set(VARNEL_FIREBASE_STORAGE_BUCKET "varnel-desktop.appspot.com" CACHE STRING "storage bucket")
set(VARNEL_FIREBASE_MEASUREMENT_ID "G-VRNL2D8KQ4" CACHE STRING "measurement id")
set(VARNEL_DESIGN_API_KEY "x-api-key" CACHE STRING "value of the design module's x-api-key header")
set(VARNEL_FLAVOR "" CACHE STRING "build flavour name (empty: the first flavour)")

set(VARNEL_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/build_settings.h.in ${VARNEL_GENERATED_DIR}/build_settings.h @ONLY)
