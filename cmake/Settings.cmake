# Build-time defaults of the program's settings. Each one can be overridden
# at run time by the environment variable of the same name.

set(EMBERWATCH_API_HOST "127.0.0.1:47801" CACHE STRING "Event API host (name[:port])")
set(EMBERWATCH_DOWNLOAD_HOST "127.0.0.1:47802" CACHE STRING "Download host (name[:port])")
set(EMBERWATCH_HOME_HOST "127.0.0.1:47803" CACHE STRING "Home host: version page and the address players share (name[:port])")
set(EMBERWATCH_EVENT_PAGE_HOST "127.0.0.1:47804" CACHE STRING "Event-page host, plain HTTP (name[:port])")
set(EMBERWATCH_ALTAR_PAGE_HOST "127.0.0.1:47805" CACHE STRING "Altar-page host, HTTPS (name[:port])")
set(EMBERWATCH_GAME_CLASSES "" CACHE STRING "Further window classes taken for the game's window, separated by ';'")
set(EMBERWATCH_TRACKING_ADDR "127.0.0.1" CACHE STRING "Tracking server host name or IPv4 address; empty sends no telemetry")
set(EMBERWATCH_TRACKING_HTTPS_PORT "29900" CACHE STRING "Tracking server HTTPS port")
set(EMBERWATCH_TRACKING_UDP_PORT "39600" CACHE STRING "Tracking server datagram port")
set(EMBERWATCH_CA_FILE "" CACHE STRING "PEM file of trusted certificate authorities; empty uses the system store")
set(EMBERWATCH_UPDATE_TRUST "" CACHE STRING "PEM file of the publisher certificates updates must be signed by; empty refuses every update")
set(EMBERWATCH_BROWSER "" CACHE STRING "Browser engine binary for the web view; empty finds chromium-headless-shell, then chromium")
set(EMBERWATCH_BROWSER_IDLE_S "180" CACHE STRING "Seconds after the last page was hidden before the browser engine ends")
set(EMBERWATCH_DATA_SOURCE "Emberwatch" CACHE STRING "The site event pages name as the source of their data")

# The altar key and IV are shared with whoever makes the altar file. A build
# that is given none draws its own once, so no key is ever written in the sources.
set(_alnum "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789")
if(NOT DEFINED CACHE{EMBERWATCH_ALTAR_KEY})
  string(RANDOM LENGTH 32 ALPHABET "${_alnum}" _key)
  set(EMBERWATCH_ALTAR_KEY "${_key}" CACHE STRING "Altar file AES-256 key (32 ASCII characters)")
endif()
if(NOT DEFINED CACHE{EMBERWATCH_ALTAR_IV})
  string(RANDOM LENGTH 16 ALPHABET "${_alnum}" _iv)
  set(EMBERWATCH_ALTAR_IV "${_iv}" CACHE STRING "Altar file AES IV (16 ASCII characters)")
endif()
