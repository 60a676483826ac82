# The Java bridge: JNI headers of the JDK (the VM itself is loaded at run time), and the bridge's own
# Java classes compiled with javac and built into the library as class-file bytes.
find_package(Java 11 REQUIRED COMPONENTS Development)
get_filename_component(korva_javac_dir ${Java_JAVAC_EXECUTABLE} REALPATH)
get_filename_component(korva_jdk_home ${korva_javac_dir} DIRECTORY)
get_filename_component(korva_jdk_home ${korva_jdk_home} DIRECTORY)
find_path(KORVA_JNI_INCLUDE jni.h HINTS $ENV{JAVA_HOME}/include ${korva_jdk_home}/include REQUIRED)
find_path(KORVA_JNI_MD_INCLUDE jni_md.h HINTS ${KORVA_JNI_INCLUDE}/linux REQUIRED)

set(korva_bridge_java ${CMAKE_CURRENT_SOURCE_DIR}/android/java/korva/bridge/NativeInvocationHandler.java)
set(korva_bridge_classes ${CMAKE_CURRENT_BINARY_DIR}/android/classes)
set(korva_bridge_gen ${CMAKE_CURRENT_BINARY_DIR}/android/gen)
add_custom_command(
  OUTPUT ${korva_bridge_gen}/engine/android/ProxyHandlerClass.cpp ${korva_bridge_gen}/engine/android/ProxyHandlerClass.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${korva_bridge_classes}
  COMMAND ${Java_JAVAC_EXECUTABLE} --release 11 -d ${korva_bridge_classes} ${korva_bridge_java}
  COMMAND ${CMAKE_COMMAND} -DCLASSES=${korva_bridge_classes}/korva/bridge -DOUT=${korva_bridge_gen}/engine/android
          -P ${CMAKE_CURRENT_SOURCE_DIR}/android/EmbedClasses.cmake
  DEPENDS ${korva_bridge_java} ${CMAKE_CURRENT_SOURCE_DIR}/android/EmbedClasses.cmake
  COMMENT "Compiling the Java bridge's proxy handler")
target_sources(korva_engine PRIVATE ${korva_bridge_gen}/engine/android/ProxyHandlerClass.cpp)
target_include_directories(korva_engine PUBLIC ${korva_bridge_gen})
target_include_directories(korva_engine SYSTEM PUBLIC ${KORVA_JNI_INCLUDE} ${KORVA_JNI_MD_INCLUDE})
target_link_libraries(korva_engine PUBLIC ${CMAKE_DL_LIBS})
