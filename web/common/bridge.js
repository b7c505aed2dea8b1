// The pages' way to Emberwatch: one query function, window.cefQuery, present
// in every frame the program shows and absent in any other browser. Each
// question is answered once: a promise resolves with the answer text or
// rejects with {code, text}. Nothing here throws.

export function isInProgram() {
  return typeof window.cefQuery === "function";
}

// Outside the program every question fails with code 0 and no text.
export function askProgram(request) {
  return new Promise((resolve, reject) => {
    if (!isInProgram()) {
      reject({ code: 0, text: "" });
      return;
    }
    window.cefQuery({
      request: request,
      onSuccess: (text) => resolve(String(text ?? "")),
      onFailure: (code, text) => reject({ code: Number(code) || 0, text: String(text ?? "") }),
    });
  });
}

// Tells the program the page was used. Only "x_event_id" counts for the
// program, once a day per id; a lost report is not worth a retry.
export function reportUse(eventId, details = {}) {
  if (isInProgram()) {
    askProgram("SendDiabloIVReport:" + JSON.stringify({ x_event_id: eventId, ...details })).catch(() => {});
  }
}

// The JSON object in `text`, or null for anything else (bad JSON included).
export function parseJsonObject(text) {
  try {
    const value = JSON.parse(text);
    return value !== null && typeof value === "object" && !Array.isArray(value) ? value : null;
  } catch {
    return null;
  }
}
