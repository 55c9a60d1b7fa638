#version 100
// Texture unit 0 × vertex colour × primary colour, all premultiplied by alpha. A vertex whose
// first texture coordinate lies below −4096 is solid: it samples nothing and shows its colour,
// so the fills between the pictures of one texture share their draw call.
precision mediump float;

uniform sampler2D kvxTexture0;
uniform vec4 kvxPrimaryColor;

varying lowp vec4 vColor;
varying vec2 vTexCoord0;

void main()
{
    vec4 texel = vTexCoord0.x < -4096.0 ? vec4(1.0) : texture2D(kvxTexture0, vTexCoord0);
    gl_FragColor = texel * vColor * kvxPrimaryColor;
}
