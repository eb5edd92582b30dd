// The page's side of the worker: each request a promise, progress told as it comes.

// The worker's script comes with the page (WorkerScript, put there when the page is assembled),
// so that a page opened from file:// starts it from a blob as a served page does.
export function startRenderer(workerScript) {
  const url = URL.createObjectURL(new Blob([workerScript], { type: 'text/javascript' }));
  const worker = new Worker(url);
  const waiting = new Map();
  let nextId = 1;
  worker.onmessage = (event) => {
    const { id, progress, result, error } = event.data;
    const request = waiting.get(id);
    if (!request) return;
    if (progress !== undefined) {
      request.onProgress(progress);
      return;
    }
    waiting.delete(id);
    if (error !== undefined) request.reject(new Error(error));
    else request.resolve(result);
  };
  function ask(kind, payload = {}, onProgress = () => {}, transfers = []) {
    const id = nextId++;
    return new Promise((resolve, reject) => {
      waiting.set(id, { resolve, reject, onProgress });
      worker.postMessage({ id, kind, ...payload }, transfers);
    });
  }
  return { ask };
}
