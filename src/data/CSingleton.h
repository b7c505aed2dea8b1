#pragma once

namespace data {

// Process-wide instance of T, built on first use (thread-safe) and destroyed
// at process exit, when T's destructor stops and joins whatever it runs.
template <typename T>
class CSingleton {
 public:
  CSingleton(const CSingleton&) = delete;
  CSingleton& operator=(const CSingleton&) = delete;

  static T& GetInstance() {
    static T instance;
    return instance;
  }

 protected:
  CSingleton() = default;
  ~CSingleton() = default;
};

}  // namespace data
