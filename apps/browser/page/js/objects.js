// <object> elements by their types. A page makes them in markup, by innerHTML followed at once by a
// call, by createElement with the type set later, or through the factory: nothing is known of an
// element until it is used. So each property of an object is an accessor on the prototype of all
// <object> elements, which looks at the type at each use and makes the object behind it at the
// first.
(function (native, shared) {
'use strict';
const {
  descriptor, defineProperty, getAttribute, setAttribute, weakGet, weakSet, WeakMap, apply, uncurry,
  String, Array, TypeError, FinalizationRegistry,
} = shared.intrinsics;
const prototype = HTMLObjectElement.prototype;
const lower = uncurry(String.prototype.toLowerCase);
const trim = uncurry(String.prototype.trim);
const split = uncurry(String.prototype.split);

// Kinds in a list of { name, matches(type), make(element), members, handlers, next }. A member is
// { get(object) }, with set(object, value) where a page may write it, or { call(object, ...args) }.
let kinds = null;
const objects = new WeakMap();  // element -> { kind, object }

// The kind of a MIME type, whatever its parameters are; null for a type of none.
function kindOf(type) {
  const bare = lower(trim(split(type, ';')[0]));
  for (let kind = kinds; kind !== null; kind = kind.next) {
    if (kind.matches(bare)) {
      return kind;
    }
  }
  return null;
}

// The object behind an element, and its kind; null for other elements. An object keeps its life
// while its type changes within the kind, and ends when it becomes another.
function behind(element) {
  const kind = kindOf(getAttribute(element, 'type') || '');
  const known = weakGet(objects, element);
  if (known && known.kind === kind) {
    return known;
  }
  if (known && known.object.end) {
    known.object.end();
  }
  const made = kind && { __proto__: null, kind, object: kind.make(element) };
  weakSet(objects, element, made);
  if (made) {
    setAttribute(element, 'vexa-object', kind.name);
  }
  return made;
}

// One accessor for all kinds; elements of other types keep what the engine has under that name.
function defineMember(name) {
  const original = descriptor(prototype, name) || descriptor(HTMLElement.prototype, name) ||
    descriptor(Element.prototype, name);
  const call = {
    [name](...args) {
      const known = behind(this);
      const member = known && known.kind.members[name];
      if (!member || !member.call) {
        throw new TypeError(`${name} is no operation of this object`);
      }
      return apply(member.call, known.object, args);
    },
  }[name];
  defineProperty(prototype, name, {
    configurable: true,
    enumerable: true,
    get() {
      const known = behind(this);
      const member = known && known.kind.members[name];
      if (member) {
        return member.call ? call : apply(member.get, known.object, []);
      }
      return original && original.get ? apply(original.get, this, []) :
        original ? original.value : undefined;
    },
    set(value) {
      const known = behind(this);
      const member = known && known.kind.members[name];
      if (member) {
        if (member.set) {
          apply(member.set, known.object, [value]);
        }
      } else if (original && original.set) {
        apply(original.set, this, [value]);
      } else {
        defineProperty(this, name, { value, writable: true, configurable: true, enumerable: true });
      }
    },
  });
}

const defined = { __proto__: null };
const handlers = new WeakMap();  // element -> its handlers by their names

// A property for a handler, which stays with the element whatever its type becomes.
function defineHandler(name) {
  defineProperty(prototype, name, {
    configurable: true,
    enumerable: true,
    get() {
      const own = weakGet(handlers, this);
      return own && own[name] || null;
    },
    set(value) {
      const own = weakGet(handlers, this) || { __proto__: null };
      own[name] = typeof value === 'function' ? value : null;
      weakSet(handlers, this, own);
    },
  });
}

// Adds a kind. Its members are functions of the object behind an element, as `this`. `handlers` has
// the names of its handlers without "on".
shared.defineKind = (kind) => {
  for (const name of kind.handlers || []) {
    if (!defined[`on${name}`]) {
      defined[`on${name}`] = true;
      defineHandler(`on${name}`);
    }
  }
  kinds = { __proto__: null, ...kind, next: kinds };
  kinds.members = { __proto__: null, ...kind.members };
  for (const name in kinds.members) {
    if (!defined[name]) {
      defined[name] = true;
      defineMember(name);
    }
  }
};

// True for a type that some kind matches.
shared.isObjectType = (type) => kindOf(`${type}`) !== null;

shared.objectOf = (element) => {
  const known = behind(element);
  return known ? known.object : null;
};

// An array with the `item` of the DOM's collections.
class Collection extends Array {
  constructor() { super(); }  // the one by default iterates, which pages may break
  item(index) { return this[index] === undefined ? null : this[index]; }
  static get [Symbol.species]() { return Array; }
}
shared.collection = (count, make) => {
  const all = new Collection();
  for (let i = 0; i < count; ++i) {
    defineProperty(all, i,
      { value: make(i), writable: true, configurable: true, enumerable: true });
  }
  return all;
};

// Gives the native object `id` back when the page has lost `element`.
const lost = new FinalizationRegistry((id) => { native.release(id); shared.off(id); });
const register = uncurry(FinalizationRegistry.prototype.register);
shared.releaseWith = (element, id) => { register(lost, element, id); };
})
