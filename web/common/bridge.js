// The bridge to the program: one query, answered once. Outside the program
// there is no window.cefQuery and every call fails with code 0.
"use strict";

function askProgram(request) {
  return new Promise((resolve, reject) => {
    if (typeof window.cefQuery !== "function") {
      reject({ code: 0, text: "" });
      return;
    }
    window.cefQuery({
      request: request,
      onSuccess: (text) => resolve(text),
      onFailure: (code, text) => reject({ code: code, text: text }),
    });
  });
}
