// What media elements and Media Source Extensions share: tasks, errors and ranges of time.
(function (native, shared) {
'use strict';
const {
  DOMException, TypeError, Array, addEventListener, uncurry, Math: { max, min },
} = shared.intrinsics;

// Tasks in the order in which they were queued; timers would be delayed when they nest.
const channel = new MessageChannel();
const tasks = [];
const post = channel.port2.postMessage.bind(channel.port2);
const shift = uncurry(Array.prototype.shift);
const sort = uncurry(Array.prototype.sort);
addEventListener(channel.port1, 'message', () => { shift(tasks)(); });
channel.port1.start();
function queue(task) {
  tasks[tasks.length] = task;
  post(0);
}

function error(name, message) { return new DOMException(message || name, name); }

function fireLater(target, name, fields) {
  queue(() => { shared.fire(target, name, fields); });
}

class MediaError {
  #code; #message;
  constructor(code, message) { this.#code = code; this.#message = message || ''; }
  get code() { return this.#code; }
  get message() { return this.#message; }
}

class TimeRanges {
  #flat;
  constructor(flat) { this.#flat = flat; }
  get length() { return this.#flat.length / 2; }
  start(index) { return this.#at(index, 0, arguments.length); }
  end(index) { return this.#at(index, 1, arguments.length); }
  #at(index, offset, count) {
    if (count === 0) {
      throw new TypeError('an index is missing');
    }
    const i = index >>> 0;
    if (i >= this.#flat.length / 2) {
      throw error('IndexSizeError');
    }
    return this.#flat[2 * i + offset];
  }
}

// Flat lists of ranges, [start, end, start, end ...] in order and apart from each other.
shared.joinRanges = (a, b) => {
  const pairs = [];
  for (const list of [a, b]) {
    for (let i = 0; i < list.length; i += 2) {
      pairs[pairs.length] = [list[i], list[i + 1]];
    }
  }
  sort(pairs, (x, y) => x[0] - y[0]);
  const result = [];
  for (const [start, end] of pairs) {
    const last = result.length - 1;
    if (last >= 0 && start <= result[last]) {
      result[last] = max(result[last], end);
    } else {
      result[last + 1] = start;
      result[last + 2] = end;
    }
  }
  return result;
};

shared.intersectRanges = (a, b) => {
  const result = [];
  for (let i = 0; i < a.length; i += 2) {
    for (let j = 0; j < b.length; j += 2) {
      const start = max(a[i], b[j]);
      const end = min(a[i + 1], b[j + 1]);
      if (start < end) {
        result[result.length] = start;
        result[result.length] = end;
      }
    }
  }
  return result;
};

shared.queueTask = queue;
shared.fireLater = fireLater;
shared.domError = error;
shared.TimeRanges = TimeRanges;
shared.MediaError = MediaError;
})
